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
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import one_page_pdf  # noqa: E402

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
    return one_page_pdf("\n".join(parts).encode(), width, height)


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
