#!/usr/bin/env bash
# Fuzzes every registered fuzz target: builds them with clang's libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/ (or
# $FUZZ_BUILD_DIR), then runs each for SECONDS (default 20) on a copy of its
# seeds and on a corpus folder that is kept between runs
# (build-fuzz/corpus/<name>). What a target finds (a crash, a leak, a hang,
# a sanitizer report) is kept in build-fuzz/findings/<name>/ with the
# target's log beside it, and the script then exits non-zero.
#
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
case "$seconds" in
  ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 64 ;;
esac
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}

# clang with its libFuzzer and sanitizer run-time libraries.
"$top/scripts/setup.sh" clang libclang-rt-dev

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKAVRIN_FUZZ=ON -DBUILD_TESTING=OFF -DKAVRIN_ESPRESSO=OFF >/dev/null
# Only the fuzz programs and what they link.
ninja -C "$build" -j"$(nproc)" fuzz_all

list=$build/fuzzers.txt
if [ ! -s "$list" ]; then
  echo "fuzz: no fuzz targets registered" >&2
  exit 1
fi

corpus=$build/corpus
findings=$build/findings
logs=$build/logs
mkdir -p "$corpus" "$findings" "$logs"
failed=()
total=0
while IFS=$'\t' read -r name exe seeds; do
  [ -n "$name" ] || continue
  total=$((total + 1))
  mkdir -p "$corpus/$name" "$findings/$name"
  seed_copy=$(mktemp -d)
  if [ -d "$seeds" ]; then cp -R "$seeds/." "$seed_copy/"; fi
  log=$logs/$name.log
  # New inputs go to the first folder, the kept corpus; the seeds are read
  # from their copy. -timeout marks an input that runs for 10 s as a hang.
  status=0
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$name/" "$corpus/$name" "$seed_copy" >"$log" 2>&1 </dev/null || status=$?
  rm -rf "$seed_copy"
  found=$(find "$findings/$name" -type f | wc -l)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  if [ "$status" -ne 0 ] || [ "$found" -gt 0 ]; then
    cp "$log" "$findings/$name/fuzz.log"
    echo "fuzz: $name FOUND something (exit $status, $found file(s) in $findings/$name)"
    grep -m3 -E 'ERROR|SUMMARY|runtime error|not given back' "$log" | sed 's/^/    /' || true
    failed+=("$name")
  else
    echo "fuzz: $name clean, $runs runs in ${seconds}s"
  fi
done <"$list"

echo "fuzz: $((total - ${#failed[@]})) of $total targets clean, findings in ${#failed[@]}"
[ ${#failed[@]} -eq 0 ]
