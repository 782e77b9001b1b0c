#!/usr/bin/env bash
# Builds the command-line tool and shows the bundled sample document.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_build_deps
cmake -S . -B build/sample -DCMAKE_BUILD_TYPE=Release -DPAGELORE_BUILD_TESTS=OFF >/dev/null
cmake --build build/sample --target pagelore -j"${PAGELORE_JOBS:-$(nproc)}" >/dev/null
echo "== pagelore info samples/sample.pdf"
build/sample/pagelore info samples/sample.pdf
echo "== pagelore text samples/sample.pdf -"
build/sample/pagelore text --lf samples/sample.pdf -
echo
echo "== pagelore bookmarks samples/sample.pdf"
build/sample/pagelore bookmarks --lf samples/sample.pdf
