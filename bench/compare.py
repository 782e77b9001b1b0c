#!/usr/bin/env python3
"""Side-by-side timing of mode 0 text extraction against the peers.

Runs `pagelore text --mode 0`, `pdftotext -raw`, `mutool draw -F txt` and
the whole-process floor (`pagelore_inflate_floor --whole`: the file loaded
and every content stream's ASCII85 and Flate stages undone, nothing else)
in alternating rounds (bench/rounds.py), and prints each one's median wall
time, peak resident memory and the median of its per-round ratios to
pagelore's, with the target: mode 0 at most 2 times the floor. Also prints
zlib's time alone inflating the content streams in one process, and two
linearity checks: the first half of the pages against all of them, and a
page with N shown strings against one with 2N.

    python3 bench/compare.py [--runs 11] [--pagelore PATH] [--against PATH] [--floor PATH] [FILE.pdf ...]

--against names another build of the tool (say, of the base of a branch): it
runs in the same rounds, so that the two builds meet the same machine.
Exits 1 when a target is missed.

Build first with bench/run.sh (which also runs this script).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SHARED = os.path.join(os.path.dirname(ROOT), "shared", "corpus", "bench")
DEFAULT_FILES = [os.path.join(SHARED, "long_text_reportlab.pdf"), os.path.join(SHARED, "dense_words_single_page.pdf")]
sys.path.insert(0, HERE)
import rounds  # noqa: E402

FLOOR_TARGET = 2.0  # mode 0 at most this many times the whole-process floor


def measure(commands, runs):
    """Alternating rounds; per command the median time and the peak memory (see bench/rounds.py)."""
    r = rounds.measure(commands, runs)
    return {name: (r.median(name), r.peak[name]) for name in commands}


def one_page_pdf(content, width=612, height=792):
    """An uncompressed PDF of one page of the given size showing `content` in Helvetica as /F1."""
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


def synthetic_page(strings):
    """An uncompressed one-page PDF showing `strings` separately placed words."""
    lines = ["BT /F1 6 Tf"]
    for i in range(strings):
        x, y = 20 + (i % 40) * 14, 20 + (i // 40) % 120 * 6
        lines.append(f"1 0 0 1 {x} {y} Tm (w{i % 997}) Tj")
    lines.append("ET")
    return one_page_pdf("\n".join(lines).encode())


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="*", default=DEFAULT_FILES)
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--pagelore", default=os.path.join(ROOT, "build", "bench", "pagelore"))
    ap.add_argument("--against", help="another build of pagelore, timed in the same alternating rounds")
    ap.add_argument("--floor", default=os.path.join(ROOT, "build", "bench", "bench", "pagelore_inflate_floor"))
    args = ap.parse_args()

    peers = {"pdftotext -raw": shutil.which("pdftotext"), "mutool draw -F txt": shutil.which("mutool")}
    for name, path in peers.items():
        if not path:
            print(f"note: {name.split()[0]} is not installed (apt-get install poppler-utils mupdf-tools); it is left out")

    missed = []
    ours = "pagelore text --mode 0"
    for pdf in args.files:
        if not os.path.exists(pdf):
            print(f"skip: {pdf} is not here")
            continue
        commands = {ours: [args.pagelore, "text", "--mode", "0", pdf, "/dev/null"]}
        if args.against:
            commands["other build, mode 0"] = [args.against, "text", "--mode", "0", pdf, "/dev/null"]
        if peers["pdftotext -raw"]:
            commands["pdftotext -raw"] = ["pdftotext", "-raw", pdf, "/dev/null"]
        if peers["mutool draw -F txt"]:
            commands["mutool draw -F txt"] = ["mutool", "draw", "-q", "-F", "txt", "-o", "/dev/null", pdf]
        have_floor = os.path.exists(args.floor)
        if have_floor:
            commands["floor (whole process)"] = [args.floor, "--whole", pdf]
        r = rounds.measure(commands, args.runs)
        print(f"\n{os.path.basename(pdf)} ({r.rounds} alternating rounds, whole process; "
              f"ratios are medians of per-round ratios)")
        for line in r.table(reference=ours):
            print(line)
        if have_floor:
            floor = subprocess.run([args.floor, pdf], capture_output=True, text=True).stdout.strip()
            lines = floor.splitlines() or [""]
            print(f"  zlib alone inflating the content streams, in one process: {lines[0]}")
            for line in lines[1:]:
                print(f"    {line}")
            if not rounds.check("mode 0 / whole-process floor", r.ratio(ours, "floor (whole process)"), FLOOR_TARGET,
                                at_least=False):
                missed.append(f"{os.path.basename(pdf)}: mode 0 against the floor")
            if args.against:
                print(f"    the other build: {r.ratio('other build, mode 0', 'floor (whole process)'):.2f}x")

    linearity(args)
    if missed:
        print("missed: " + ", ".join(missed))
        return 1
    return 0


def instructions(cmd):
    """Instructions a whole run executes (valgrind's count: the same on a busy or an idle machine)."""
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + cmd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    for line in out.splitlines():
        if "refs:" in line:
            return int(line.split("refs:")[1].replace(",", "").strip())
    raise RuntimeError("no instruction count for " + " ".join(cmd))


def linearity(args):
    """Double the pages, double the cost; double the strings on a page, double the cost.

    Measured in instructions when valgrind is there (wall times of runs this short
    drown in the noise of a shared machine), with the tool's start on a one-page
    file taken off."""
    use_valgrind = shutil.which("valgrind") is not None
    unit = "M instructions" if use_valgrind else "ms"

    def cost(cmd):
        return instructions(cmd) / 1e6 if use_valgrind else measure({"c": cmd}, args.runs)["c"][0] * 1000

    base = cost([args.pagelore, "text", os.path.join(ROOT, "samples", "sample.pdf"), "/dev/null"])
    print(f"\nlinearity in {unit} (the tool's start on a one-page file, {base:.1f}, taken off):")
    with tempfile.TemporaryDirectory() as tmp:
        long_pdf = DEFAULT_FILES[0]
        if os.path.exists(long_pdf):
            half = os.path.join(tmp, "half.pdf")
            if shutil.which("qpdf"):
                subprocess.run(["qpdf", "--empty", "--pages", long_pdf, "1-286", "--", half], check=True)
                a = cost([args.pagelore, "text", half, "/dev/null"]) - base
            else:
                a = cost([args.pagelore, "text", "-l", "286", long_pdf, "/dev/null"]) - base
            b = cost([args.pagelore, "text", long_pdf, "/dev/null"]) - base
            print(f"  pages: 286 pages {a:.1f}, 573 pages {b:.1f}, ratio {b / a:.2f} (2.0 is linear)")
        paths = {}
        for n in (20000, 40000):
            paths[n] = os.path.join(tmp, f"strings_{n}.pdf")
            with open(paths[n], "wb") as f:
                f.write(synthetic_page(n))
        a, b = (cost([args.pagelore, "text", paths[n], "/dev/null"]) - base for n in (20000, 40000))
        print(f"  strings: 20000 on one page {a:.1f}, 40000 {b:.1f}, ratio {b / a:.2f} (2.0 is linear)")


if __name__ == "__main__":
    sys.exit(main())
