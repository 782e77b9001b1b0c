#!/usr/bin/env python3
"""The Python package on batches, beside PyMuPDF and pdfminer.six.

1. Batch: pagelore.extract_many over a batch of several hundred files (copies
   of the shared corpus files, and a few copies of the long benchmark
   document among them), with 1 worker and with each of --workers, in
   alternating rounds; pages per second, and the median of the per-round
   ratios to one worker (pool start-up included). Target: 8 workers at
   least 5.5 times as fast as one.
2. One document, the long benchmark document, in alternating rounds:
   pagelore's page.words() against PyMuPDF's page.get_text("words"), and
   pagelore's raw text against PyMuPDF's page.get_text() (Debian's
   python3-fitz), each round opening the document afresh. Target: words()
   at least 3 times as fast. Also timed: words() with every word's text and
   bbox read (the objects keep a quad as numbers until it is read), beside
   PyMuPDF's words with their text and x1 read. Checked
   once: every word equals what reading the engine's mode 4 text back gives
   (python/tests/record_text.py, the package's reader before the extension
   module built the objects).
3. The same document's text through pdfminer.six's extract_text, once
   (it is slow), against pagelore's raw and plain text.

    python3 bench/python_bench.py [--copies 8] [--long-copies 3] [--runs 9] [--workers 2,4,8] [--mode plain]
                                  [--pdfminer-runs 1]

bench/run.sh installs the package into build/python-site and runs this with
it on the path (with Debian's python3 for python3-fitz and python3-pdfminer).
Exits 1 when a target is missed.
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
sys.path.insert(0, HERE)
from rounds import MIN_ROUNDS, check  # noqa: E402

import pagelore  # noqa: E402

BATCH_TARGET = (8, 5.5)  # workers, at least this many times one worker
WORDS_TARGET = 3.0


def timed(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def alternate(functions, runs):
    """Times of each function (name -> callable) over alternating rounds, the order reversed every other round."""
    times = {name: [] for name in functions}
    order = list(functions.items())
    for r in range(max(runs, MIN_ROUNDS)):
        for name, function in order if r % 2 == 0 else reversed(order):
            times[name].append(timed(function))
    return times


def ratio(times, slower, faster):
    return statistics.median(s / f for s, f in zip(times[slower], times[faster]))


def corpus_files():
    """Every corpus PDF that opens without a password."""
    found = []
    for folder, _, names in os.walk(CORPUS):
        for name in sorted(names):
            path = os.path.join(folder, name)
            if name.endswith(".pdf") and all(r.ok for r in pagelore.extract_file(path)[:1]):
                found.append(path)
    return sorted(found)


def batch(copies, long_copies, runs, workers, mode):
    files = corpus_files()
    missed = []
    with tempfile.TemporaryDirectory(prefix="pagelore-bench-") as tmp:
        paths = []
        for k in range(copies):
            for f in files:
                target = os.path.join(tmp, f"{k}-{os.path.basename(f)}")
                shutil.copyfile(f, target)
                paths.append(target)
        # A few long files among the short ones, spread through the batch.
        for k in range(long_copies if os.path.isfile(LONG) else 0):
            target = os.path.join(tmp, f"long-{k}.pdf")
            shutil.copyfile(LONG, target)
            paths.insert((k + 1) * len(paths) // (long_copies + 1), target)
        pages = sum(1 for r in pagelore.extract_many(paths, mode, workers=1) if r.ok)
        print(f"batch: {len(files)} corpus files x {copies} copies and {long_copies} copies of "
              f"{os.path.basename(LONG)} = {len(paths)} files, {pages} pages, mode {mode!r}, "
              f"{os.cpu_count()} processors")

        def run(w):
            def go():
                got = sum(1 for r in pagelore.extract_many(paths, mode, workers=w) if r.ok)
                assert got == pages
            return go

        counts = [1] + [w for w in workers if w != 1]
        times = alternate({w: run(w) for w in counts}, runs)
        for w in counts:
            t = statistics.median(times[w])
            print(f"  {w} worker{'s' if w > 1 else ' '}: {t:7.3f} s  {pages / t:9.0f} pages/s  "
                  f"x{ratio(times, 1, w):.2f} (median of per-round ratios)")
        w, target = BATCH_TARGET
        if w in times and not check(f"extract_many, {w} workers against 1", ratio(times, 1, w), target):
            missed.append(f"extract_many with {w} workers")
    return missed


def long_document(runs, pdfminer_runs):
    if not os.path.isfile(LONG):
        print("no", LONG, "- the document comparisons are left out")
        return []
    with pagelore.open(LONG) as doc:
        pages = len(doc)

    def pagelore_text(mode):
        with pagelore.open(LONG) as doc:
            return "".join(p.text(mode) for p in doc.pages)

    def pagelore_words():
        with pagelore.open(LONG) as doc:
            return [p.words() for p in doc.pages]

    def pagelore_words_read():
        with pagelore.open(LONG) as doc:
            return sum(len(w.text) + w.bbox[2] for p in doc.pages for w in p.words())

    missed = []
    sys.path.insert(0, os.path.join(ROOT, "python", "tests"))
    import record_text

    with pagelore.open(LONG) as doc:
        same = all(p.words() == record_text.parse_blocks(p.text(4, newline=None, exact=True)) for p in doc.pages)
    print(f"  words() equal the mode 4 text read back, on every page: {'yes' if same else 'NO'}")
    if not same:
        missed.append("words() values")

    functions = {"pagelore words()": pagelore_words, "pagelore words(), text and bbox": pagelore_words_read,
                 "pagelore text('raw')": lambda: pagelore_text("raw"),
                 "pagelore text('plain')": lambda: pagelore_text("plain")}
    try:
        import fitz
    except ImportError:
        print("PyMuPDF is not installed (Debian: python3-fitz) - its comparisons are left out")
        fitz = None
    if fitz:
        def fitz_run(*arguments):
            def go():
                with fitz.open(LONG) as doc:
                    return [page.get_text(*arguments) for page in doc]
            return go

        def fitz_words_read():
            with fitz.open(LONG) as doc:
                return sum(len(w[4]) + w[2] for page in doc for w in page.get_text("words"))

        functions['PyMuPDF get_text("words")'] = fitz_run("words")
        functions['PyMuPDF get_text("words"), text and x1'] = fitz_words_read
        functions["PyMuPDF get_text()"] = fitz_run()
    times = alternate(functions, runs)
    print(f"{os.path.basename(LONG)}: {pages} pages, every page ({len(times['pagelore words()'])} alternating rounds)")
    for name in functions:
        t = statistics.median(times[name])
        print(f"  {name:40s} {t:8.3f} s  {pages / t:9.0f} pages/s")
    if fitz:
        if not check('words() against PyMuPDF get_text("words")',
                     ratio(times, 'PyMuPDF get_text("words")', "pagelore words()"), WORDS_TARGET):
            missed.append("words() against PyMuPDF")
        read = ratio(times, 'PyMuPDF get_text("words"), text and x1', "pagelore words(), text and bbox")
        print(f"  words() with every word's text and bbox read is {read:.1f}x as fast as PyMuPDF's words with "
              "their text and x1 read (no target)")
        print(f"  text('raw') is {ratio(times, 'PyMuPDF get_text()', 'pagelore text(' + chr(39) + 'raw' + chr(39) + ')'):.1f}x "
              "as fast as PyMuPDF get_text() (median of per-round ratios; no target)")

    if pdfminer_runs < 1:
        return missed
    try:
        from pdfminer.high_level import extract_text
    except ImportError:
        print("pdfminer.six is not installed (Debian: python3-pdfminer) - the comparison is left out")
        extract_text = None
    if extract_text:
        t = statistics.median(timed(lambda: extract_text(LONG)) for _ in range(pdfminer_runs))
        print(f"  {'pdfminer.six extract_text':40s} {t:8.3f} s  {pages / t:9.0f} pages/s")
        for name in ("pagelore text('raw')", "pagelore text('plain')"):
            print(f"  {name} is {t / statistics.median(times[name]):.1f}x as fast as pdfminer.six")
    return missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--copies", type=int, default=8, help="copies of each corpus file in the batch")
    parser.add_argument("--long-copies", type=int, default=3, help="copies of the long document in the batch")
    parser.add_argument("--runs", type=int, default=MIN_ROUNDS, help="alternating rounds (at least 9)")
    parser.add_argument("--workers", default="2,4,8", help="worker counts besides 1, comma-separated")
    parser.add_argument("--mode", default="plain", help="text mode of the batch")
    parser.add_argument("--pdfminer-runs", type=int, default=1, help="runs of pdfminer.six (slow; 0 leaves it out)")
    args = parser.parse_args()
    if not os.path.isdir(CORPUS):
        sys.exit(f"no shared corpus at {CORPUS}")
    missed = batch(args.copies, args.long_copies, args.runs, [int(w) for w in args.workers.split(",")], args.mode)
    missed += long_document(args.runs, args.pdfminer_runs)
    if missed:
        print("missed: " + ", ".join(missed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
