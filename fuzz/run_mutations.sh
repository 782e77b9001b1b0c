#!/usr/bin/env bash
# Mutates the corpus PDFs (fuzz/mutate.py) and runs every mutated file through
# the whole pipeline with the sanitizer build's replay driver, one process per
# file with a time bound, and reports crashes, hangs and leaks.
#
# Usage: fuzz/run_mutations.sh [-n COUNT] [-s SEED] [-j JOBS] [-t SECONDS] [-d DRIVER] [-k] [PDF_OR_DIR...]
#   defaults: 10000 files, seed 1, 4 jobs, 10 s, build/sanitize/fuzz/pagelore_fuzz_replay,
#   inputs ../shared/corpus and ../shared/external. -k keeps the mutated files.
# Exit status 0 only when no input crashed, hung or leaked; failing inputs are
# copied to build/mutations/failures/.
set -euo pipefail
cd "$(dirname "$0")/.."
count=10000 seed=1 jobs=4 limit=10 keep=0
driver=build/sanitize/fuzz/pagelore_fuzz_replay
while getopts "n:s:j:t:d:k" opt; do
  case $opt in
    n) count=$OPTARG ;; s) seed=$OPTARG ;; j) jobs=$OPTARG ;; t) limit=$OPTARG ;; d) driver=$OPTARG ;; k) keep=1 ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
inputs=("$@")
if [ ${#inputs[@]} -eq 0 ]; then
  for d in ../shared/corpus ../shared/external; do [ -d "$d" ] && inputs+=("$d"); done
fi
if [ ${#inputs[@]} -eq 0 ]; then
  echo "run_mutations: no input PDFs (../shared is absent); nothing to do"
  exit 0
fi
[ -x "$driver" ] || { echo "run_mutations: no driver at $driver (build the sanitizer configuration first)" >&2; exit 2; }

out=build/mutations
work="$out/seed-$seed"
rm -rf "$work" "$out/results" "$out/failures"
mkdir -p "$work" "$out/results" "$out/failures"
python3 fuzz/mutate.py --seed "$seed" --count "$count" --out "$work" "${inputs[@]}"

export DRIVER="$(realpath "$driver")" LIMIT="$limit" RESULTS="$(realpath "$out/results")"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=41:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=42"
run_one() {
  local f=$1 name log start end rc
  name=$(basename "$f")
  log="$RESULTS/$name.log"
  start=$(date +%s%N)
  rc=0
  timeout -s KILL "$LIMIT" "$DRIVER" "$f" >"$log" 2>&1 || rc=$?
  end=$(date +%s%N)
  local kind=ok
  if [ $rc -eq 137 ]; then kind=hang
  elif grep -q "LeakSanitizer" "$log"; then kind=leak
  elif [ $rc -ne 0 ]; then kind=crash
  fi
  [ "$kind" = ok ] && rm -f "$log"
  echo "$kind $(((end - start) / 1000000)) $name"
}
export -f run_one
started=$(date +%s)
find "$work" -type f -print0 | sort -z | xargs -0 -n1 -P "$jobs" bash -c 'run_one "$0"' >"$out/summary.txt"
elapsed=$(($(date +%s) - started))

total=$(wc -l <"$out/summary.txt")
for k in crash hang leak; do declare "n_$k=$(grep -c "^$k " "$out/summary.txt" || true)"; done
echo "mutation run: $total files (seed $seed) in ${elapsed}s: $n_crash crashes, $n_hang hangs, $n_leak leaks"
sort -k2,2n "$out/summary.txt" | tail -1 | awk '{print "slowest input: " $3 " (" $2 " ms)"}'
failed=$((n_crash + n_hang + n_leak))
if [ $failed -gt 0 ]; then
  grep -v "^ok " "$out/summary.txt" | while read -r kind ms name; do
    cp "$work/$name" "$out/failures/"
    echo "  $kind: $name (${ms} ms)"
  done
fi
[ $keep -eq 1 ] || rm -rf "$work"
[ $failed -eq 0 ]
