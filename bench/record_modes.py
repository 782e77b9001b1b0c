#!/usr/bin/env python3
"""The positional modes side by side with the peers' outputs.

Runs, on each file, in alternating rounds (bench/rounds.py): `pagelore text
--mode N` for modes 0 and 3 to 8, `pdftotext -raw`, `pdftotext` (its
reading order, like mode 8), `pdftotext -layout` (the page on a character
grid, like mode 7), `pdftotext -bbox-layout` (a box per word, like modes 4
and 6), `mutool draw -F stext` (every character with its box) and `mutool
draw -F txt`. Prints the median wall time and peak memory of each, and the
targets as medians of per-round ratios (how many times as fast pagelore is):

- text (the long benchmark document): mode 0 at least 15 times `pdftotext
  -raw`; modes 7 and 8 at least 7 times `pdftotext -layout` and `pdftotext`;
  modes 4 to 6 at least 6 times `pdftotext -bbox-layout` and 3 times `mutool
  draw -F stext`;
- graphics (GeoTopo, pages of line drawings): modes 3 to 8 at least 3.5
  times `mutool draw -F txt`.

    python3 bench/record_modes.py [--runs 11] [--pagelore PATH] [--against PATH] [--targets text|graphics] [FILE.pdf ...]

Without files: the long document (text targets) and GeoTopo from
../shared/external (graphics targets); a file named on the command line
gets the text targets unless --targets says otherwise. --against names
another build of the tool (say, of the base of a branch), whose modes run in
the same rounds. Exits 1 when a target is missed.
"""
import argparse
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import rounds  # noqa: E402
from compare import DEFAULT_FILES  # noqa: E402

MODES = [0, 3, 4, 5, 6, 7, 8]
GEOTOPO = os.path.join(os.path.dirname(ROOT), "shared", "external", "py-pdf-sample-files", "009-pdflatex-geotopo",
                       "GeoTopo-komprimiert.pdf")

# (pagelore mode, peer, at least this many times as fast)
TARGETS = {
    "text": [(0, "pdftotext -raw", 15)] + [(m, p, 7) for m in (7, 8) for p in ("pdftotext -layout", "pdftotext")] +
            [(m, "pdftotext -bbox-layout", 6) for m in (4, 5, 6)] + [(m, "mutool draw -F stext", 3) for m in (4, 5, 6)],
    "graphics": [(m, "mutool draw -F txt", 3.5) for m in range(3, 9)],
}


def peer_commands(pdf):
    commands = {}
    if shutil.which("pdftotext"):
        for flag in ("-raw", "", "-layout", "-bbox-layout"):
            commands[f"pdftotext {flag}".strip()] = ["pdftotext"] + ([flag] if flag else []) + [pdf, "/dev/null"]
    else:
        print("note: pdftotext is not installed (apt-get install poppler-utils); its targets are not checked")
    if shutil.which("mutool"):
        for fmt in ("stext", "txt"):
            commands[f"mutool draw -F {fmt}"] = ["mutool", "draw", "-q", "-F", fmt, "-o", "/dev/null", pdf]
    else:
        print("note: mutool is not installed (apt-get install mupdf-tools); its targets are not checked")
    return commands


def run_file(pdf, targets, args):
    commands = {f"pagelore --mode {m}": [args.pagelore, "text", "--mode", str(m), pdf, "/dev/null"] for m in MODES}
    if args.against:
        for m in MODES:
            commands[f"other build --mode {m}"] = [args.against, "text", "--mode", str(m), pdf, "/dev/null"]
    commands.update(peer_commands(pdf))
    r = rounds.measure(commands, args.runs)
    print(f"\n{os.path.basename(pdf)} ({r.rounds} alternating rounds, whole process; "
          "ratios are medians of per-round ratios)")
    for line in r.table():
        print(line)
    if args.against:
        for m in MODES:
            print(f"  mode {m}: the other build takes {r.ratio(f'other build --mode {m}', f'pagelore --mode {m}'):.3f}x "
                  "this build's time")
    missed = []
    for mode, peer, target in TARGETS[targets]:
        if peer in r.times:
            what = f"mode {mode} vs {peer}"
            if not rounds.check(what, r.ratio(peer, f"pagelore --mode {mode}"), target):
                missed.append(f"{os.path.basename(pdf)}: {what}")
            if args.against:
                print(f"    the other build: {r.ratio(peer, f'other build --mode {mode}'):.2f}x")
    return missed


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="*")
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--pagelore", default=os.path.join(ROOT, "build", "bench", "pagelore"))
    ap.add_argument("--against", help="another build of pagelore, timed in the same alternating rounds")
    ap.add_argument("--targets", choices=sorted(TARGETS), help="the targets of the files named (default: text)")
    args = ap.parse_args()
    jobs = [(f, args.targets or "text") for f in args.files] or [(DEFAULT_FILES[0], "text"), (GEOTOPO, "graphics")]
    missed = []
    for pdf, targets in jobs:
        if not os.path.exists(pdf):
            print(f"skip: {pdf} is not here")
            continue
        missed += run_file(pdf, targets, args)
    if missed:
        print("missed: " + ", ".join(missed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
