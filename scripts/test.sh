#!/usr/bin/env bash
# Builds and runs every test: once as a normal release build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer (leak checks on).
# Warnings are errors in both.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_build_deps
# mutool: the second peer reading of the corpus text test.
ensure_packages --why "mutool, the second peer reading of the corpus text test" mupdf-tools
jobs="${PAGELORE_JOBS:-$(nproc)}"
echo "Four stages: a release build and a sanitizer build, each with every test; the"
echo "Windows DLLs under Wine (MinGW-w64 and Wine are installed first when missing);"
echo "the fuzz targets (clang is installed first when missing)."

echo "== release build"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPAGELORE_WERROR=ON -DPAGELORE_BUILD_TESTS=ON >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

echo "== sanitizer build (ASan + UBSan)"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_WERROR=ON -DPAGELORE_SANITIZE=ON -DPAGELORE_BUILD_TESTS=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

# The Windows DLL, 32- and 64-bit, with its host test under Wine.
bash scripts/test-windows.sh
# Fuzz targets: replay of seeds and regressions, a minute of fuzzing each.
bash scripts/fuzz.sh
echo "== all tests passed"
