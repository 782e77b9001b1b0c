#!/usr/bin/env python3
"""Scaling in the runs of a page: every mode on 5,000 and on 20,000 runs.

Two pages, each made with 5,000 and with 20,000 separately shown words: the
grid page of bench/compare.py (words on a grid of 40 columns and 120 rows,
which the larger page fills four times over) and the long-lines page of
bench/make_long_lines.py (20 lines, 250 or 1,000 blocks each). For every mode
0 to 8 it measures the cost of each and prints t(20,000) / t(5,000), which
is 4 for a cost linear in the runs; the target is at most 4.5.

The cost is the instruction count of the whole run: `perf stat -e
instructions` where the processor's counters can be read, else valgrind's
callgrind (the same on a busy or an idle machine), else the median wall
time of --runs runs. The cost of the same mode on the page without text is
taken off first, so that the tool's start does not hide a cost that grows.

    python3 bench/scaling.py [--pagelore PATH] [--modes 0 1 ...] [--runs 11]

Exits 1 when a ratio is above the target.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from compare import instructions as callgrind_instructions, measure, synthetic_page  # noqa: E402
from make_long_lines import long_lines_page  # noqa: E402

TARGET = 4.5
SMALL, LARGE = 5000, 20000


def perf_instructions(cmd):
    out = subprocess.run(["perf", "stat", "-x", ",", "-e", "instructions"] + cmd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    for line in out.splitlines():
        fields = line.split(",")
        if len(fields) > 2 and fields[2].startswith("instructions") and fields[0].strip().isdigit():
            return int(fields[0])
    return None


def choose_cost(runs):
    """The way costs are measured here: its name and a function of a command."""
    probe = ["true"]
    if shutil.which("perf") and perf_instructions(probe):
        return "instructions (perf stat)", perf_instructions
    if shutil.which("valgrind"):
        return "instructions (callgrind)", callgrind_instructions
    return f"ms (median of {runs} runs)", lambda cmd: measure({"c": cmd}, runs)["c"][0] * 1000


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--pagelore", default=os.path.join(ROOT, "build", "bench", "pagelore"))
    ap.add_argument("--modes", type=int, nargs="*", default=list(range(9)))
    ap.add_argument("--runs", type=int, default=11)
    args = ap.parse_args()

    unit, cost = choose_cost(args.runs)
    pages = {"grid page": synthetic_page, "long-lines page": long_lines_page}
    missed = []
    with tempfile.TemporaryDirectory() as tmp:
        files = {}
        for name, make in pages.items():
            for n in (0, SMALL, LARGE):
                path = os.path.join(tmp, f"{name.split()[0]}_{n}.pdf")
                with open(path, "wb") as f:
                    f.write(make(n))
                files[name, n] = path
        print(f"t({LARGE} runs) / t({SMALL} runs) in {unit}, the empty page's cost taken off "
              f"(4.0 is linear; target at most {TARGET})")
        print(f"  {'page':16} {'mode':>4} {'empty':>10} {SMALL:>10} {LARGE:>10} {'ratio':>7}")
        for name in pages:
            for mode in args.modes:
                c = {n: cost([args.pagelore, "text", "--mode", str(mode), files[name, n], "/dev/null"])
                     for n in (0, SMALL, LARGE)}
                small, large = c[SMALL] - c[0], c[LARGE] - c[0]
                ratio = large / small if small > 0 else float("inf")
                scale = 1e6 if unit.startswith("instructions") else 1
                ok = ratio <= TARGET
                print(f"  {name:16} {mode:>4} {c[0] / scale:10.1f} {c[SMALL] / scale:10.1f} "
                      f"{c[LARGE] / scale:10.1f} {ratio:7.2f} {'ok' if ok else 'MISSED'}")
                if not ok:
                    missed.append(f"{name} mode {mode}")
        if unit.startswith("instructions"):
            print("  (columns in millions of instructions)")
    if missed:
        print("missed: " + ", ".join(missed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
