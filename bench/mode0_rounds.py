#!/usr/bin/env python3
"""Mode 0 of this build against another build and pdftotext -raw, round by round.

Each round runs the three commands once, in turn (the order reversed every
other round), as whole processes; the ratios are taken within the round (so that the two builds and the peer meet
the same machine) and their medians printed:

    python3 bench/mode0_rounds.py --against OTHER_BUILD/pagelore [--rounds 15] [FILE.pdf]

The default file is the long benchmark document. Build first (bench/run.sh or a release build).
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
LONG = os.path.join(os.path.dirname(ROOT), "shared", "corpus", "bench", "long_text_reportlab.pdf")


def wall(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("file", nargs="?", default=LONG)
    ap.add_argument("--pagelore", default=os.path.join(ROOT, "build", "release", "pagelore"))
    ap.add_argument("--against", required=True, help="the other build's tool")
    ap.add_argument("--rounds", type=int, default=15)
    args = ap.parse_args()
    if not os.path.exists(args.file):
        print(f"skip: {args.file} is not here")
        return 0
    commands = {
        "this build": [args.pagelore, "text", "--mode", "0", args.file, "/dev/null"],
        "other build": [args.against, "text", "--mode", "0", args.file, "/dev/null"],
        "pdftotext -raw": ["pdftotext", "-raw", args.file, "/dev/null"],
    }
    for cmd in commands.values():  # warm the page cache
        wall(cmd)
    rows = []
    names = list(commands)
    for k in range(args.rounds):
        # The order turns round every round: no build always follows the long peer run.
        order = names if k % 2 == 0 else names[::-1]
        rows.append({name: wall(commands[name]) for name in order})
    ours = [r["this build"] for r in rows]
    print(f"{os.path.basename(args.file)}: {args.rounds} rounds, median times "
          + ", ".join(f"{n} {statistics.median(r[n] for r in rows) * 1000:.1f} ms" for n in commands))
    print(f"  this build / other build: median of per-round ratios "
          f"{statistics.median(r['this build'] / r['other build'] for r in rows):.3f}")
    print(f"  pdftotext -raw / this build: median of per-round ratios "
          f"{statistics.median(r['pdftotext -raw'] / r['this build'] for r in rows):.1f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
