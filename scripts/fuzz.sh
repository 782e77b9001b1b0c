#!/usr/bin/env bash
# Fuzzing in CI, after the test builds of scripts/test.sh:
#  1. builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer);
#  2. replays every seed and every saved regression (fuzz/regressions) through them;
#  3. fuzzes each target for PAGELORE_FUZZ_SECONDS (default 60), in parallel;
#  4. runs the hostile files of fuzz/adversarial.py and a small batch of mutated
#     corpus files through the whole pipeline, each with a time bound.
# A crash, a sanitizer report, a leak or a time-out fails the script; libFuzzer
# leaves the input in build/fuzz/artifacts. Set PAGELORE_FUZZ_SECONDS=0 to
# replay only.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages --why "clang for the fuzz targets, python3 for the hostile files" clang python3
# libFuzzer and the sanitizer runtimes come with the runtime package of clang's version.
clang_major=$(clang -dumpversion | cut -d. -f1)
ensure_packages --why "libFuzzer and the sanitizer runtimes" "libclang-rt-${clang_major}-dev"
seconds="${PAGELORE_FUZZ_SECONDS:-60}"
jobs="${PAGELORE_JOBS:-$(nproc)}"
targets=(document whole objects fonts inflate)
started=$(date +%s)

echo "== fuzz build (clang, libFuzzer + ASan + UBSan)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_FUZZ=ON \
  -DPAGELORE_BUILD_TESTS=OFF >/dev/null
cmake --build build/fuzz -j"$jobs" --target pagelore_fuzz_document pagelore_fuzz_whole pagelore_fuzz_objects pagelore_fuzz_fonts pagelore_fuzz_inflate \
  pagelore_fuzz_seeds >/dev/null
bin=build/fuzz/fuzz
work=build/fuzz/work
rm -rf "$work" build/fuzz/artifacts
mkdir -p "$work/seeds" build/fuzz/artifacts
"$bin/pagelore_fuzz_seeds" "$work/seeds" >/dev/null
shared=()
for d in ../shared/corpus ../shared/external; do [ -d "$d" ] && shared+=("$d"); done
if [ ${#shared[@]} -gt 0 ]; then
  python3 fuzz/seed_corpus.py "$work/seeds" "${shared[@]}"
else
  echo "no ../shared corpus: seeds are the built files and the regressions only"
fi

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
common=(-dict=fuzz/pdf.dict -timeout=10 -rss_limit_mb=2560 -artifact_prefix=build/fuzz/artifacts/)
max_len() { case $1 in document | whole) echo 65536 ;; objects) echo 16384 ;; fonts | inflate) echo 65536 ;; esac; }
# The whole-document target starts from the document target's seeds and regressions.
inputs() { case $1 in whole) echo document ;; *) echo "$1" ;; esac; }

echo "== replay: seeds and regressions"
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus-$t"
  log="$work/replay-$t.log"
  in=$(inputs "$t")
  if ! "$bin/pagelore_fuzz_$t" "${common[@]}" -runs=0 "$work/corpus-$t" "$work/seeds/$in" "fuzz/regressions/$in" \
    >"$log" 2>&1; then
    tail -50 "$log"
    echo "replay of $t failed" >&2
    exit 1
  fi
  echo "$t: $(grep -c . <(find "$work/seeds/$in" "fuzz/regressions/$in" -type f)) inputs replayed"
done

if [ "$seconds" -gt 0 ]; then
  echo "== fuzzing each target for ${seconds}s"
  pids=()
  for t in "${targets[@]}"; do
    "$bin/pagelore_fuzz_$t" "${common[@]}" -max_len="$(max_len "$t")" -max_total_time="$seconds" \
      -print_final_stats=1 "$work/corpus-$t" "$work/seeds/$(inputs "$t")" "fuzz/regressions/$(inputs "$t")" \
      >"$work/fuzz-$t.log" 2>&1 &
    pids+=($!)
  done
  failed=0
  for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if ! wait "${pids[$i]}"; then
      failed=1
      grep -E "ERROR|SUMMARY|Test unit written" "$work/fuzz-$t.log" || tail -30 "$work/fuzz-$t.log"
      echo "fuzzing $t found a fault" >&2
    fi
    last=$(grep -E "^#[0-9]+" "$work/fuzz-$t.log" | tail -1 || true)
    rate=$(grep -E "stat::average_exec_per_sec" "$work/fuzz-$t.log" | awk '{print $2}' || true)
    echo "$t: ${last:-no progress line} (${rate:-?} exec/s)"
  done
  [ $failed -eq 0 ] || exit 1
fi

echo "== hostile files and mutated corpus files through the whole pipeline"
driver=build/sanitize/fuzz/pagelore_fuzz_replay
[ -x "$driver" ] || driver=build/release/fuzz/pagelore_fuzz_replay
python3 fuzz/adversarial.py "$work/hostile" >/dev/null
# The hostile files are large amounts of work by design: the release driver runs
# them (the sanitizer one would take minutes), each within two minutes.
release_driver=build/release/fuzz/pagelore_fuzz_replay
[ -x "$release_driver" ] || release_driver=$driver
hostile_one() {
  local s rc=0
  s=$(date +%s%N)
  timeout -s KILL 120 "$1" "$2" >/dev/null 2>&1 || rc=$?
  echo "$rc $((($(date +%s%N) - s) / 1000000)) $(basename "$2" .pdf)"
}
export -f hostile_one
find "$work/hostile" -name '*.pdf' -print0 | sort -z |
  xargs -0 -n1 -P 4 bash -c 'hostile_one "$0" "$1"' "$release_driver" >"$work/hostile.txt"
while read -r rc ms name; do echo "  $name: $ms ms$([ "$rc" = 0 ] || echo " FAILED (exit $rc)")"; done <"$work/hostile.txt"
if grep -qv "^0 " "$work/hostile.txt"; then
  echo "a hostile file crashed or ran over two minutes" >&2
  exit 1
fi
if [ ${#shared[@]} -gt 0 ]; then
  bash fuzz/run_mutations.sh -n "${PAGELORE_FUZZ_MUTATIONS:-400}" -s 1 -d "$driver" -j "$(((jobs + 1) / 2))"
fi
echo "== fuzzing done in $(($(date +%s) - started))s"
