#!/usr/bin/env bash
# Builds the Windows DLL, the CLI and the host test with MinGW-w64, 32-bit and
# 64-bit, and runs the tests under Wine through CTest. The host compares its
# answers with those of the Linux release build (build/release), which this
# script brings up to date first. Installs MinGW-w64 and Wine when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_build_deps
jobs="${PAGELORE_JOBS:-$(nproc)}"

# Wine's 32-bit half comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture to dpkg, for the 32-bit half of Wine (wine32:i386)..." >&"${PAGELORE_NOTICE_FD:-2}"
  if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture i386; else sudo dpkg --add-architecture i386; fi
fi
ensure_packages --why "MinGW-w64, the compilers of the Windows DLLs, and Wine with its 32-bit half to run their tests" \
  g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev wine wine64 wine32:i386

echo "== Linux reference build"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPAGELORE_WERROR=ON -DPAGELORE_BUILD_TESTS=ON >/dev/null
cmake --build build/release -j"$jobs" --target pagelore pagelore_reference_dump

for arch in i686 x86_64; do
  dir="build/windows-$arch"
  echo "== Windows $arch build, tests under Wine"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DPAGELORE_WERROR=ON -DPAGELORE_LINUX_BUILD="$PWD/build/release" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
done
