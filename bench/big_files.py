#!/usr/bin/env python3
"""Big files at the cost of their text: every mode on an image-heavy file.

Generates (once) a file of about 200 MB with bench/make_image_heavy.py: 40
pages, each one line of text over a 5 MB image. Then runs `pagelore text
--mode N` for every mode and `pdftotext -raw` as whole processes in
alternating rounds (bench/rounds.py), and prints each one's median wall time
and peak resident memory, with the two targets: every mode's peak at most 40
MiB, and mode 0 no slower than `pdftotext -raw` (the median of the per-round
ratios).

    python3 bench/big_files.py [--runs 11] [--pagelore PATH] [--file PDF]

Exits 1 when a target is missed.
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

PEAK_LIMIT_MIB = 40.0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--pagelore", default=os.path.join(ROOT, "build", "bench", "pagelore"))
    ap.add_argument("--file", default=os.path.join(ROOT, "build", "bench", "image_heavy.pdf"))
    args = ap.parse_args()

    if not os.path.exists(args.file):
        subprocess.run([sys.executable, os.path.join(HERE, "make_image_heavy.py"), args.file], check=True)
    size_mb = os.path.getsize(args.file) / 1e6

    commands = {f"pagelore --mode {m}": [args.pagelore, "text", "--mode", str(m), args.file, "/dev/null"]
                for m in range(9)}
    have_peer = shutil.which("pdftotext") is not None
    if have_peer:
        commands["pdftotext -raw"] = ["pdftotext", "-raw", args.file, "/dev/null"]
    else:
        print("note: pdftotext is not installed (apt-get install poppler-utils); mode 0 is not compared")
    r = rounds.measure(commands, args.runs)

    print(f"\n{os.path.basename(args.file)}, {size_mb:.0f} MB ({r.rounds} alternating rounds, whole process)")
    for line in r.table():
        print(line)

    missed = []
    worst = max(mem for name, mem in r.peak.items() if name.startswith("pagelore")) / 1024
    print(f"  every mode's peak at most {PEAK_LIMIT_MIB:.0f} MiB: largest {worst:.1f} MiB",
          "ok" if worst <= PEAK_LIMIT_MIB else "MISSED")
    if worst > PEAK_LIMIT_MIB:
        missed.append("peak memory")
    if have_peer:
        ratio = r.ratio("pagelore --mode 0", "pdftotext -raw")
        print(f"  mode 0 against pdftotext -raw: {ratio:.2f} x its time (median of per-round ratios)",
              "ok" if ratio <= 1.0 else "MISSED")
        if ratio > 1.0:
            missed.append("mode 0 time")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
