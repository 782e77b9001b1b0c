#!/usr/bin/env python3
"""The Python package on batches and against pdfminer.six.

1. Batch throughput: pagelore.extract_many over copies of the shared corpus
   files, pages per second with 1, 2 and 4 worker processes (the median of
   --runs runs each, pool start-up included).
2. One document: the text of every page of long_text_reportlab.pdf through
   pagelore (modes "raw" and "plain") and through pdfminer.six's
   extract_text, in the same run, with the ratios.

    python3 bench/python_bench.py [--copies 16] [--runs 3] [--workers 1,2,4] [--mode plain] [--pdfminer-runs 1]

bench/run.sh installs the package into build/python-site and runs this with
it on the path (Debian's python3-pdfminer for the comparison).
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(os.path.dirname(ROOT), "shared", "corpus")
LONG = os.path.join(CORPUS, "bench", "long_text_reportlab.pdf")

import pagelore  # noqa: E402


def corpus_files():
    """Every corpus PDF that opens without a password."""
    found = []
    for folder, _, names in os.walk(CORPUS):
        for name in sorted(names):
            path = os.path.join(folder, name)
            if name.endswith(".pdf") and all(r.ok for r in pagelore.extract_file(path)[:1]):
                found.append(path)
    return sorted(found)


def batch(copies, runs, workers, mode):
    files = corpus_files()
    with tempfile.TemporaryDirectory(prefix="pagelore-bench-") as tmp:
        paths = []
        for k in range(copies):
            for f in files:
                target = os.path.join(tmp, f"{k}-{os.path.basename(f)}")
                shutil.copyfile(f, target)
                paths.append(target)
        pages = sum(1 for r in pagelore.extract_many(paths, mode, workers=1) if r.ok)
        print(f"batch: {len(files)} corpus files x {copies} copies = {len(paths)} files, {pages} pages, mode {mode!r}, "
              f"{os.cpu_count()} processors")
        rates = {}
        for w in workers:
            times = []
            for _ in range(runs):
                start = time.perf_counter()
                got = sum(1 for r in pagelore.extract_many(paths, mode, workers=w) if r.ok)
                times.append(time.perf_counter() - start)
                assert got == pages
            t = statistics.median(times)
            rates[w] = pages / t
            print(f"  {w} worker{'s' if w > 1 else ' '}: {t:7.3f} s  {rates[w]:9.0f} pages/s  "
                  f"x{rates[w] / rates[workers[0]]:.2f}")
        return rates


def long_document(runs, pdfminer_runs):
    if not os.path.isfile(LONG):
        print("no", LONG, "- the comparison with pdfminer.six is left out")
        return
    with pagelore.open(LONG) as doc:
        pages = len(doc)

    def pagelore_text(mode):
        with pagelore.open(LONG) as doc:
            return "".join(p.text(mode) for p in doc.pages)

    results = {}
    for mode in ("raw", "plain"):
        times = []
        for _ in range(runs):
            start = time.perf_counter()
            pagelore_text(mode)
            times.append(time.perf_counter() - start)
        results[f"pagelore {mode}"] = statistics.median(times)
    try:
        from pdfminer.high_level import extract_text
    except ImportError:
        print("pdfminer.six is not installed (Debian: python3-pdfminer) - the comparison is left out")
        extract_text = None
    if extract_text:
        times = []
        for _ in range(pdfminer_runs):
            start = time.perf_counter()
            extract_text(LONG)
            times.append(time.perf_counter() - start)
        results["pdfminer.six extract_text"] = statistics.median(times)
    print(f"{os.path.basename(LONG)}: {pages} pages, text of every page")
    reference = results.get("pdfminer.six extract_text")
    for name, t in results.items():
        ratio = f"  {reference / t:7.1f}x faster than pdfminer.six" if reference and not name.startswith("pdf") else ""
        print(f"  {name:28s} {t:8.3f} s  {pages / t:9.0f} pages/s{ratio}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--copies", type=int, default=16, help="copies of each corpus file in the batch")
    parser.add_argument("--runs", type=int, default=3, help="runs of each measurement (median)")
    parser.add_argument("--workers", default="1,2,4", help="worker counts, comma-separated")
    parser.add_argument("--mode", default="plain", help="text mode of the batch")
    parser.add_argument("--pdfminer-runs", type=int, default=1, help="runs of pdfminer.six (slow)")
    args = parser.parse_args()
    if not os.path.isdir(CORPUS):
        sys.exit(f"no shared corpus at {CORPUS}")
    batch(args.copies, args.runs, [int(w) for w in args.workers.split(",")], args.mode)
    long_document(args.runs, args.pdfminer_runs)


if __name__ == "__main__":
    main()
