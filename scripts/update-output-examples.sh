#!/usr/bin/env bash
# Rewrites the examples of docs/output-formats.md from what the tool prints
# now (after a deliberate change of an output; read the diff afterwards).
# Usage: bash scripts/update-output-examples.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPAGELORE_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" -j"${PAGELORE_JOBS:-$(nproc)}" --target pagelore pagelore_tests >/dev/null
PAGELORE_UPDATE_EXAMPLES=1 "$build/tests/pagelore_tests" --gtest_filter='OutputFormatsDoc.*' --gtest_brief=1
git --no-pager diff --stat -- docs/output-formats.md
