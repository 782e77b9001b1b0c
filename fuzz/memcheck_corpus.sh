#!/usr/bin/env bash
# Runs every corpus PDF through the command-line tool under Valgrind memcheck:
# text in modes 0, 2 and 8, the document information and the bookmark listing,
# with the user password from the corpus manifest. Any memcheck error or any
# definite or indirect leak fails the run.
#
# Usage: fuzz/memcheck_corpus.sh [-j JOBS] [CLI]   (default build/release/pagelore)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=4
while getopts "j:" opt; do case $opt in j) jobs=$OPTARG ;; *) exit 2 ;; esac; done
shift $((OPTIND - 1))
cli=$(realpath "${1:-build/release/pagelore}")
command -v valgrind >/dev/null || { echo "memcheck_corpus: valgrind is not installed" >&2; exit 2; }
out=build/memcheck
rm -rf "$out" && mkdir -p "$out"
list="$out/files.tsv"
: >"$list"
for dir in ../shared/corpus ../shared/external; do
  [ -d "$dir" ] || continue
  manifest="$dir/MANIFEST.tsv"
  while IFS= read -r f; do
    rel=${f#"$dir"/}
    pw=""
    [ -f "$manifest" ] && pw=$(awk -F'\t' -v f="$rel" '$1 == f { print $5; exit }' "$manifest")
    printf '%s\t%s\n' "$f" "$pw" >>"$list"
  done < <(find "$dir" -name '*.pdf' | sort)
done
[ -s "$list" ] || { echo "memcheck_corpus: no corpus (../shared is absent)"; exit 0; }

export CLI="$cli" OUT="$(realpath "$out")"
check_one() {
  local f=$1 pw=$2 name rc=0 args
  name=$(echo "$f" | tr '/' '_')
  for args in "text --mode 0" "text --mode 2" "text --mode 8" "info" "bookmarks"; do
    local tag=${args// /_}
    local cmd=($CLI $args "$f")
    [ "${args%% *}" = text ] && cmd+=(-)
    [ -n "$pw" ] && cmd+=(--password "$pw")
    valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
      --errors-for-leak-kinds=definite,indirect --log-file="$OUT/$name.$tag.log" "${cmd[@]}" >/dev/null 2>&1 || rc=$?
    if [ $rc -eq 99 ]; then echo "ERROR $f ($args)"; return; fi
    rm -f "$OUT/$name.$tag.log"
    rc=0
  done
  echo "ok $f"
}
export -f check_one
started=$(date +%s)
tr '\n' '\0' <"$list" | xargs -0 -n1 -P "$jobs" bash -c 'IFS=$'"'"'\t'"'"' read -r f pw <<<"$0"; check_one "$f" "$pw"' \
  >"$out/summary.txt"
n=$(wc -l <"$out/summary.txt")
bad=$(grep -c "^ERROR" "$out/summary.txt" || true)
echo "memcheck: $n files, 5 runs each, $bad with errors or leaks, $(($(date +%s) - started))s"
grep "^ERROR" "$out/summary.txt" || true
[ "$bad" -eq 0 ]
