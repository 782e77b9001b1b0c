#!/usr/bin/env bash
# Builds the release tool and the benchmark programs, runs the micro-benchmark
# of one page request, the side-by-side comparison with the peers (plain text
# and the floor, then the positional modes on the long document and on
# GeoTopo), the image-heavy big file in every mode, the 50,000-page files,
# the scaling of every mode in the runs of a page, then the Python package's
# batch and its comparison with PyMuPDF and pdfminer.six
# (bench/python_bench.py). Every comparison is a median of per-round ratios
# over alternating rounds (bench/rounds.py). A missed target does not stop
# the run: the exit status is 1 at the end when any was missed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_build_deps
ensure_packages libbenchmark-dev poppler-utils mupdf-tools time valgrind qpdf
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DPAGELORE_BUILD_TESTS=OFF -DPAGELORE_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j"${PAGELORE_JOBS:-$(nproc)}" >/dev/null
status=0
build/bench/bench/pagelore_bench
python3 bench/compare.py "$@" || status=1
python3 bench/record_modes.py || status=1
python3 bench/big_files.py || status=1
python3 bench/many_pages.py || status=1
python3 bench/scaling.py || status=1

ensure_python_deps
ensure_packages python3-pdfminer python3-fitz
py="$(python_for_package)"
CMAKE_BUILD_PARALLEL_LEVEL="${PAGELORE_JOBS:-$(nproc)}" "$py" -m pip install ./python --no-build-isolation --no-deps \
  --no-index --target build/python-site --upgrade --quiet --disable-pip-version-check --root-user-action=ignore
PYTHONPATH="$PWD/build/python-site" "$py" bench/python_bench.py || status=1
exit $status
