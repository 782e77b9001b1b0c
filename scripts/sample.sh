#!/usr/bin/env bash
# Builds the command-line tool and shows the bundled sample document.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_build_deps
echo "Building the pagelore tool in build/sample (a minute or two the first time)..."
cmake -S . -B build/sample -DCMAKE_BUILD_TYPE=Release -DPAGELORE_BUILD_TESTS=OFF >/dev/null
cmake --build build/sample --target pagelore -j"${PAGELORE_JOBS:-$(nproc)}" >/dev/null
echo
echo "== pagelore info samples/sample.pdf"
build/sample/pagelore info samples/sample.pdf
echo
echo "== pagelore text samples/sample.pdf   (a form feed ends each page)"
build/sample/pagelore text samples/sample.pdf -
echo
echo
echo "== pagelore bookmarks samples/sample.pdf"
build/sample/pagelore bookmarks samples/sample.pdf
echo
echo "The tool is build/sample/pagelore ('build/sample/pagelore --help' lists its"
echo "commands and modes; docs/output-formats.md describes every output)."
