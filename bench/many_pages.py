#!/usr/bin/env python3
"""Many pages: peak memory over a 50,000-page file, and its last page alone.

Generates (once, under build/bench) two 50,000-page files with
bench/make_many_pages.py, every page five lines of its own text: one whose
pages hang from a balanced tree of /Pages nodes (ten kids each) and one
whose pages all hang from one node. Then, in alternating rounds
(bench/rounds.py), every run under GNU time:

1. every page: `pagelore text --mode 0` and `--mode 8`, `pdftotext -raw`,
   `pdftotext` and, on the balanced tree only, `mutool draw -F txt` (whose
   time grows with the square of the pages of one flat node: four minutes
   here). Prints the median peak memory, the memory each page adds and the
   median per-round time ratios. Target: the peak of modes 0 and 8 at most
   pdftotext's (the median of per-round ratios of the peaks at most 1).
2. the last page alone of the balanced tree: `pagelore text -f N -l N` in
   modes 0 and 8, `pdftotext -raw -f N -l N` and `mutool draw -F txt FILE
   N`. Targets: mode 0 faster than mutool, and its peak at most 16 MiB.

    python3 bench/many_pages.py [--runs 9] [--pages 50000] [--pagelore PATH] [--against PATH] [--no-flat]

--against names another build of the tool, run in the same rounds. Exits 1
when a target is missed.
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import rounds  # noqa: E402

LAST_PAGE_PEAK_MIB = 16.0
FANOUT = 10


def generated(pages, fanout):
    path = os.path.join(ROOT, "build", "bench", f"many_pages_{pages}_{'flat' if fanout == 0 else f'fanout{fanout}'}.pdf")
    if not os.path.exists(path):
        subprocess.run([sys.executable, os.path.join(HERE, "make_many_pages.py"), "--pages", str(pages), "--fanout",
                        str(fanout), path], check=True)
    return path


def ours(args, mode, pdf, *extra):
    builds = {"pagelore": args.pagelore}
    if args.against:
        builds["other build"] = args.against
    return {f"{name} --mode {mode}": [tool, "text", "--mode", str(mode), *extra, pdf, "/dev/null"]
            for name, tool in builds.items()}


def every_page(pdf, args, with_mutool):
    commands = {}
    for mode in (0, 8):
        commands.update(ours(args, mode, pdf))
    peers = []
    if shutil.which("pdftotext"):
        commands["pdftotext -raw"] = ["pdftotext", "-raw", pdf, "/dev/null"]
        commands["pdftotext"] = ["pdftotext", pdf, "/dev/null"]
        peers += ["pdftotext -raw", "pdftotext"]
    if with_mutool and shutil.which("mutool"):
        commands["mutool draw -F txt"] = ["mutool", "draw", "-q", "-F", "txt", "-o", "/dev/null", pdf]
        peers.append("mutool draw -F txt")
    r = rounds.measure(commands, args.runs, memory="every")
    print(f"\n{os.path.basename(pdf)}, every page of {args.pages} ({r.rounds} alternating rounds, whole process; "
          "peaks and ratios are medians over the rounds)")
    for line in r.table(reference="pagelore --mode 0"):
        print(line)
    one = rounds.peak_kib([args.pagelore, "text", "--mode", "0", "-l", "1", pdf, "/dev/null"])
    print(f"  pagelore --mode 0 on page 1 alone: {one / 1024:.1f} MiB")
    for name in commands:
        print(f"  {name:24} {r.peak[name] / args.pages:6.2f} KiB of peak memory a page")
    missed = []
    if "pdftotext -raw" in r.peaks:
        for mode in (0, 8):
            what = f"{os.path.basename(pdf)}: mode {mode} peak / pdftotext -raw peak"
            if not rounds.check(what, r.memory_ratio(f"pagelore --mode {mode}", "pdftotext -raw"), 1.0,
                                at_least=False):
                missed.append(what)
            if args.against:
                print(f"    the other build: {r.memory_ratio(f'other build --mode {mode}', 'pdftotext -raw'):.2f}x")
    return missed


def last_page(pdf, args):
    n = str(args.pages)
    commands = {}
    for mode in (0, 8):
        commands.update(ours(args, mode, pdf, "-f", n, "-l", n))
    if shutil.which("pdftotext"):
        commands["pdftotext -raw"] = ["pdftotext", "-raw", "-f", n, "-l", n, pdf, "/dev/null"]
    if shutil.which("mutool"):
        commands["mutool draw -F txt"] = ["mutool", "draw", "-q", "-F", "txt", "-o", "/dev/null", pdf, n]
    r = rounds.measure(commands, args.runs, memory="every")
    print(f"\n{os.path.basename(pdf)}, page {n} alone ({r.rounds} alternating rounds, whole process; "
          "peaks and ratios are medians over the rounds)")
    for line in r.table(reference="pagelore --mode 0"):
        print(line)
    missed = []
    if "mutool draw -F txt" in r.times:
        if not rounds.check("last page: mutool time / mode 0 time", r.ratio("mutool draw -F txt", "pagelore --mode 0"),
                            1.0):
            missed.append("last page time against mutool")
        if args.against:
            print(f"    the other build: {r.ratio('mutool draw -F txt', 'other build --mode 0'):.2f}x")
    peak = r.peak["pagelore --mode 0"] / 1024
    if not rounds.check("last page: mode 0 peak", peak, LAST_PAGE_PEAK_MIB, at_least=False, unit=" MiB"):
        missed.append("last page memory")
    if args.against:
        print(f"    the other build: {r.peak['other build --mode 0'] / 1024:.2f} MiB")
    return missed


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=rounds.MIN_ROUNDS)
    ap.add_argument("--pages", type=int, default=50000)
    ap.add_argument("--pagelore", default=os.path.join(ROOT, "build", "bench", "pagelore"))
    ap.add_argument("--against", help="another build of pagelore, timed in the same alternating rounds")
    ap.add_argument("--no-flat", action="store_true", help="leave out the file of one flat /Pages node")
    args = ap.parse_args()
    balanced = generated(args.pages, FANOUT)
    missed = every_page(balanced, args, with_mutool=True)
    if not args.no_flat:
        missed += every_page(generated(args.pages, 0), args, with_mutool=False)
    missed += last_page(balanced, args)
    if missed:
        print("missed: " + ", ".join(missed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
