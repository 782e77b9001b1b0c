#!/usr/bin/env bash
# Builds the release tool and the benchmark programs, runs the micro-benchmark
# of one page request, the side-by-side comparison with the peers and the
# image-heavy big file in every mode.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_build_deps
ensure_packages libbenchmark-dev poppler-utils mupdf-tools time
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DPAGELORE_BUILD_TESTS=OFF -DPAGELORE_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j"${PAGELORE_JOBS:-$(nproc)}" >/dev/null
build/bench/bench/pagelore_bench
python3 bench/compare.py "$@"
python3 bench/big_files.py
