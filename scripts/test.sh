#!/usr/bin/env bash
# Builds and runs every test: a release build with the Python package, a
# build with AddressSanitizer and UndefinedBehaviorSanitizer (leak checks on),
# the threaded tests under ThreadSanitizer, the Windows DLLs under Wine and
# the fuzz targets. Warnings are errors in every build.
#
# It prints one line per stage and, when a stage fails, what failed; all that
# the builds and tests print goes to build/test-log.txt. At the end it prints
# the fidelity table of the corpus text test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_build_deps
ensure_manual_deps
ensure_packages --why "mutool, the second peer reading of the corpus text test" mupdf-tools
jobs="${PAGELORE_JOBS:-$(nproc)}"
export PAGELORE_JOBS="$jobs"

mkdir -p build
log="$PWD/build/test-log.txt"
: >"$log"
# Notices of packages being installed still reach the terminal from inside a stage.
exec 3>&2
export PAGELORE_NOTICE_FD=3
started=$SECONDS

release_build() {
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPAGELORE_WERROR=ON -DPAGELORE_BUILD_TESTS=ON
  cmake --build build/release -j"$jobs"
}
release_tests() {
  ctest --test-dir build/release --output-on-failure -j"$jobs"
}
python_package() {
  ensure_python_deps
  rm -rf build/python-site
  CMAKE_BUILD_PARALLEL_LEVEL="$jobs" "$(python_for_package)" -m pip install ./python --no-deps --no-index \
    --target build/python-site --disable-pip-version-check --root-user-action=ignore
}
python_tests() {
  PYTHONPATH="$PWD/build/python-site" PAGELORE_C_LIBRARY="$PWD/build/release/libPageloreLib.so" \
    PAGELORE_CLI="$PWD/build/release/pagelore" "$(python_for_package)" -m pytest -q -p no:cacheprovider python/tests
}
sanitizer_build() {
  cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_WERROR=ON -DPAGELORE_SANITIZE=ON \
    -DPAGELORE_BUILD_TESTS=ON
  cmake --build build/sanitize -j"$jobs"
}
sanitizer_tests() {
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build/sanitize --output-on-failure -j"$jobs"
}
# The threaded tests once more under ThreadSanitizer (clang), which sees data
# races that the other sanitizers cannot.
thread_tests() {
  ensure_packages clang
  ensure_packages "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
  CC=clang CXX=clang++ cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_WERROR=ON \
    -DPAGELORE_SANITIZE_THREAD=ON -DPAGELORE_BUILD_TESTS=ON
  cmake --build build/tsan -j"$jobs" --target pagelore_thread_tests
  TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/tests/threads/tsan.supp" build/tsan/tests/pagelore_thread_tests
}

stages=(
  "release build|release_build"
  "release tests (CTest)|release_tests"
  "Python package (pip install ./python)|python_package"
  "Python tests against the C library|python_tests"
  "sanitizer build (ASan + UBSan)|sanitizer_build"
  "sanitizer tests|sanitizer_tests"
  "threaded tests under ThreadSanitizer|thread_tests"
  "Windows DLLs, 32- and 64-bit, under Wine|bash scripts/test-windows.sh"
  "fuzz targets|bash scripts/fuzz.sh"
)

# What failed, from the part of the log that a stage wrote: compiler errors,
# failed test cases with their messages, CTest's list, pytest's summary.
show_failures() {
  local part
  part=$(tail -c +"$(($1 + 1))" "$log")
  local found
  found=$(grep -E -A3 'error:|: Failure$|^\[  FAILED  \]|^FAILED |^E  |Sanitizer|runtime error|FAIL: |FATAL_ERROR|CMake Error' \
    <<<"$part" | grep -v '^--$' | head -n 80 || true)
  if [ -n "$found" ]; then
    printf '%s\n' "$found"
    sed -n '/The following tests FAILED:/,$p' <<<"$part" | head -n 40 || true
    sed -n '/short test summary info/,$p' <<<"$part" | head -n 40 || true
  else
    tail -n 40 <<<"$part"
  fi
}

echo "Stages (their full output goes to $log):"
for s in "${stages[@]}"; do echo "  - ${s%%|*}"; done
echo
for s in "${stages[@]}"; do
  name="${s%%|*}"
  command="${s#*|}"
  from=$(wc -c <"$log")
  start=$SECONDS
  printf '  %-44s ' "$name"
  printf '\n==== %s: %s\n' "$name" "$command" >>"$log"
  if (eval "$command") >>"$log" 2>&1; then
    printf 'ok     %5d s\n' $((SECONDS - start))
  else
    printf 'FAILED after %d s\n\n' $((SECONDS - start))
    show_failures "$from"
    printf '\nThe full log: %s\n' "$log"
    exit 1
  fi
done

echo
echo "Fidelity of the corpus text (CorpusText.FidelityAgainstTheBetterPeer):"
build/release/tests/pagelore_tests --gtest_filter=CorpusText.FidelityAgainstTheBetterPeer --gtest_brief=0 2>&1 |
  sed -n '/^\[ RUN /,/^\[ *\(OK\|FAILED\|SKIPPED\) *\]/p' | sed '1d;$d'
echo
printf 'All tests passed in %d min %d s. The full log: %s\n' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)) \
  "$log"
