#!/usr/bin/env python3
"""Writes a one-page PDF of long lines: RUNS separately shown words on LINES lines.

    python3 bench/make_long_lines.py [--runs 20000] [--lines 20] OUT.pdf

Each word is a run of its own (one Tj), 30 points from the start of the one
before, so at 6 points the gaps (at least 9 points) keep every word a block
of its own in every mode; the page is as wide as its lines. With 20,000 runs
each line holds 1,000 blocks: the case where linking the blocks of a line
must not cost their count squared.
"""
import argparse

STEP = 30  # points from one word's start to the next
PITCH = 30  # points between lines


def long_lines_page(runs, lines=20):
    per_line = -(-runs // lines)
    width, height = per_line * STEP + 40, lines * PITCH + 40
    parts = ["BT /F1 6 Tf"]
    for i in range(runs):
        line, k = divmod(i, per_line)
        parts.append(f"1 0 0 1 {20 + k * STEP} {height - 20 - line * PITCH} Tm (w{i % 997}) Tj")
    parts.append("ET")
    content = "\n".join(parts).encode()
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R "
            b"/Resources << /Font << /F1 5 0 R >> >> >>" % (width, height),
            b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for n, body in enumerate(objs, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    return bytes(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--runs", type=int, default=20000)
    ap.add_argument("--lines", type=int, default=20)
    a = ap.parse_args()
    with open(a.out, "wb") as f:
        f.write(long_lines_page(a.runs, a.lines))


if __name__ == "__main__":
    main()
