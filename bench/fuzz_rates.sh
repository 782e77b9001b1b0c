#!/usr/bin/env bash
# The rate of the two document fuzz targets, side by side on the same seeds:
# `document` (one page in one mode, chosen by the input) against `whole`
# (every page up to 32, the last and one past it, in every mode).
#
#   bash bench/fuzz_rates.sh [SECONDS]
#
# Needs the clang fuzz build of scripts/fuzz.sh (build/fuzz) and its seeds
# (build/fuzz/work/seeds/document); builds the two targets if need be. Then:
#  1. each target runs every seed and saved regression once, whole (-runs=0),
#     one after the other: inputs a second over the same inputs;
#  2. both fuzz at the same time for SECONDS (default 120) from the seeds, as
#     scripts/fuzz.sh does (inputs up to 64 KiB): libFuzzer's average
#     executions a second.
# Prints the rates and document's rate over whole's. Target: at least 10x.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
bin=build/fuzz/fuzz
seeds=build/fuzz/work/seeds/document
regressions=fuzz/regressions/document
if [ ! -d "$seeds" ]; then
  echo "no seeds in $seeds: run scripts/fuzz.sh once first" >&2
  exit 2
fi
cmake --build build/fuzz -j"${PAGELORE_JOBS:-8}" --target pagelore_fuzz_document pagelore_fuzz_whole >/dev/null
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0"
common=(-dict=fuzz/pdf.dict -timeout=10 -rss_limit_mb=2560)
inputs=$(find "$seeds" "$regressions" -type f | wc -l)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== every seed and regression once ($inputs inputs)"
declare -A replay
for t in document whole; do
  start=$(date +%s%N)
  "$bin/pagelore_fuzz_$t" "${common[@]}" -runs=0 "$seeds" "$regressions" >"$work/replay-$t.log" 2>&1
  ms=$((($(date +%s%N) - start) / 1000000))
  replay[$t]=$ms
  echo "  $t: $ms ms, $(awk -v n="$inputs" -v ms="$ms" 'BEGIN { printf "%.1f", n * 1000 / ms }') inputs/s"
done
awk -v d="${replay[document]}" -v w="${replay[whole]}" 'BEGIN { printf "  document / whole: %.2fx\n", w / d }'

echo "== both fuzzing at once for ${seconds}s"
for t in document whole; do
  mkdir -p "$work/corpus-$t" "$work/artifacts-$t"
  "$bin/pagelore_fuzz_$t" "${common[@]}" -max_len=65536 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/artifacts-$t/" "$work/corpus-$t" "$seeds" "$regressions" >"$work/fuzz-$t.log" 2>&1 &
done
wait
declare -A rate
for t in document whole; do
  rate[$t]=$(awk '/stat::average_exec_per_sec/ { print $2 }' "$work/fuzz-$t.log")
  echo "  $t: ${rate[$t]:-?} exec/s ($(grep -E '^#[0-9]+.*DONE' "$work/fuzz-$t.log" | tail -1 | awk '{ print $3, $4 }'))"
done
ratio=$(awk -v d="${rate[document]:-0}" -v w="${rate[whole]:-1}" 'BEGIN { printf "%.2f", d / w }')
echo "  document / whole: ${ratio}x (target >= 10x)"
awk -v r="$ratio" 'BEGIN { exit !(r >= 10) }' || { echo "missed: the document target's rate" >&2; exit 1; }
