#!/usr/bin/env bash
# Builds and runs every test: once as a normal release build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer (leak checks on).
# Warnings are errors in both.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_build_deps
ensure_manual_deps
ensure_packages --why "mutool, the second peer reading of the corpus text test" mupdf-tools
jobs="${PAGELORE_JOBS:-$(nproc)}"
echo "Stages: a release build with every test and the Python package's tests; a"
echo "sanitizer build with every test; the threaded tests under ThreadSanitizer; the"
echo "Windows DLLs under Wine (MinGW-w64 and Wine are installed first when missing);"
echo "the fuzz targets (clang is installed first when missing)."

echo "== release build"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPAGELORE_WERROR=ON -DPAGELORE_BUILD_TESTS=ON >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

echo "== Python package: pip install ./python, then its tests against the C library"
ensure_python_deps
py="$(python_for_package)"
rm -rf build/python-site
CMAKE_BUILD_PARALLEL_LEVEL="$jobs" "$py" -m pip install ./python --no-build-isolation --no-deps --no-index \
  --target build/python-site --quiet --disable-pip-version-check --root-user-action=ignore
PYTHONPATH="$PWD/build/python-site" PAGELORE_C_LIBRARY="$PWD/build/release/libPageloreLib.so" \
  "$py" -m pytest -q -p no:cacheprovider python/tests

echo "== sanitizer build (ASan + UBSan)"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_WERROR=ON -DPAGELORE_SANITIZE=ON -DPAGELORE_BUILD_TESTS=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

# The threaded tests once more under ThreadSanitizer (clang), which sees
# data races that the other sanitizers cannot.
echo "== ThreadSanitizer build (clang): the tests with several threads"
ensure_packages clang
ensure_packages "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
CC=clang CXX=clang++ cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_WERROR=ON \
  -DPAGELORE_SANITIZE_THREAD=ON -DPAGELORE_BUILD_TESTS=ON >/dev/null
cmake --build build/tsan -j"$jobs" --target pagelore_thread_tests
TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/tests/threads/tsan.supp" build/tsan/tests/pagelore_thread_tests

# The Windows DLL, 32- and 64-bit, with its host test under Wine.
bash scripts/test-windows.sh
# Fuzz targets: replay of seeds and regressions, a minute of fuzzing each.
bash scripts/fuzz.sh
echo "== all tests passed"
