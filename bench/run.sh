#!/usr/bin/env bash
# Builds the release tool and the benchmark programs, runs the micro-benchmark
# of one page request, the side-by-side comparison with the peers (plain text,
# then the positional modes), the image-heavy big file in every mode, the
# scaling of every mode in the runs of a page, then the Python package's batch
# and pdfminer.six benchmark (bench/python_bench.py).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_build_deps
ensure_packages libbenchmark-dev poppler-utils mupdf-tools time valgrind
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DPAGELORE_BUILD_TESTS=OFF -DPAGELORE_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j"${PAGELORE_JOBS:-$(nproc)}" >/dev/null
build/bench/bench/pagelore_bench
python3 bench/compare.py "$@"
python3 bench/record_modes.py
python3 bench/big_files.py
python3 bench/scaling.py

ensure_python_deps
ensure_packages python3-pdfminer
py="$(python_for_package)"
CMAKE_BUILD_PARALLEL_LEVEL="${PAGELORE_JOBS:-$(nproc)}" "$py" -m pip install ./python --no-build-isolation --no-deps \
  --no-index --target build/python-site --upgrade --quiet --disable-pip-version-check --root-user-action=ignore
PYTHONPATH="$PWD/build/python-site" "$py" bench/python_bench.py
