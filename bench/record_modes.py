#!/usr/bin/env python3
"""The positional modes side by side with the peers' positional outputs.

Runs, as whole processes in turn and several times each, on one file:
`pagelore text --mode N` for modes 0 and 3 to 8, `pdftotext -raw`,
`pdftotext -bbox-layout` (a box per word, like modes 4 and 6),
`pdftotext -layout` (the page on a character grid, like mode 7) and
`mutool draw -F stext` (every character with its box). Prints the median
wall time and peak memory of each and checks the targets:

- modes 4, 5 and 6 each at least 3 times as fast as `mutool draw -F stext`
  and as `pdftotext -bbox-layout`;
- mode 0 at least 10 times as fast as `pdftotext -raw`.

    python3 bench/record_modes.py [--runs 11] [--pagelore PATH] [--against PATH] [FILE.pdf]

--against names another build of the tool (say, of the base of a branch),
whose modes run in the same alternation. Exits 1 when a target is missed.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from compare import DEFAULT_FILES, run_once  # noqa: E402

MODES = [0, 3, 4, 5, 6, 7, 8]


def measure(commands, runs):
    """Alternating runs of each command started directly (a wrapper would add
    its own start to every time, which weighs on the fastest commands); the
    peak memory from one more run of each under GNU time."""
    times = {name: [] for name in commands}
    for cmd in commands.values():  # warm the page cache once
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(runs):
        for name, cmd in commands.items():
            start = time.perf_counter()
            proc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times[name].append(time.perf_counter() - start)
            if proc.returncode != 0:
                raise RuntimeError("failed: " + " ".join(cmd))
    return {name: (statistics.median(times[name]), run_once(cmd)[1]) for name, cmd in commands.items()}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("file", nargs="?", default=DEFAULT_FILES[0])
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--pagelore", default=os.path.join(ROOT, "build", "bench", "pagelore"))
    ap.add_argument("--against", help="another build of pagelore, timed in the same alternating runs")
    args = ap.parse_args()
    if not os.path.exists(args.file):
        print(f"skip: {args.file} is not here")
        return 0

    pdf = args.file
    commands = {f"pagelore --mode {m}": [args.pagelore, "text", "--mode", str(m), pdf, "/dev/null"] for m in MODES}
    if args.against:
        for m in MODES:
            commands[f"other build --mode {m}"] = [args.against, "text", "--mode", str(m), pdf, "/dev/null"]
    have_poppler, have_mupdf = shutil.which("pdftotext") is not None, shutil.which("mutool") is not None
    if have_poppler:
        for flag in ("-raw", "-bbox-layout", "-layout"):
            commands[f"pdftotext {flag}"] = ["pdftotext", flag, pdf, "/dev/null"]
    else:
        print("note: pdftotext is not installed (apt-get install poppler-utils); its targets are not checked")
    if have_mupdf:
        commands["mutool draw -F stext"] = ["mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null", pdf]
    else:
        print("note: mutool is not installed (apt-get install mupdf-tools); its target is not checked")
    results = measure(commands, args.runs)

    print(f"\n{os.path.basename(pdf)} (median of {args.runs} alternating runs, whole process)")
    print(f"  {'command':24} {'time':>10} {'peak memory':>12}")
    for name, (t, mem) in results.items():
        print(f"  {name:24} {t * 1000:8.1f} ms {mem / 1024:9.1f} MiB")

    def time_of(name):
        return results[name][0]

    checks = []
    for m in (4, 5, 6):
        ours = time_of(f"pagelore --mode {m}")
        for peer in ("mutool draw -F stext", "pdftotext -bbox-layout"):
            if peer in results:
                checks.append((f"mode {m} vs {peer}", time_of(peer) / ours, 3.0))
    if "pdftotext -raw" in results:
        checks.append(("mode 0 vs pdftotext -raw", time_of("pdftotext -raw") / time_of("pagelore --mode 0"), 10.0))
    if "pdftotext -layout" in results:
        print(f"  mode 7 is {time_of('pdftotext -layout') / time_of('pagelore --mode 7'):.1f}x as fast as "
              "pdftotext -layout (no target)")
    missed = []
    for what, speedup, target in checks:
        ok = speedup >= target
        print(f"  {what:36} {speedup:6.1f}x as fast (target {target:.0f}x) {'ok' if ok else 'MISSED'}")
        if not ok:
            missed.append(what)
    if missed:
        print("missed: " + ", ".join(missed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
