#!/usr/bin/env bash
# Builds the suite and runs the programs of the main job on the sample
# designs with the sample installation, in a scratch directory, and shows
# what they wrote.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/setup.sh"
"$top/scripts/build.sh" -DBUILD_TESTING=OFF
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export KAVRIN="$top/sample/kavrin"
espresso="$build/tools/espresso/espresso"

# step TITLE NAME HIGHEST -- COMMAND...: runs COMMAND, prints its exit code
# under NAME, and ends the demo when the code is above HIGHEST.
step() {
  local title=$1 name=$2 highest=$3
  shift 4
  echo
  echo "==== $title"
  set +e
  "$@" </dev/null
  rc=$?
  set -e
  echo "$name exit code: $rc"
  [ "$rc" -le "$highest" ] || exit "$rc"
}
# show FILE...: prints each file under its name.
show() {
  for f in "$@"; do
    echo "---- $f"
    cat "$f"
  done
}

cp "$top/sample/designs/demo/KAVRIN2.TRE" .
step "condense tre pla: the PLA groups of the sample design" condense 2 -- \
  "$build/condense/condense" tre pla
show KAVRIN2.PLA
rm -f KAVRIN2.PLA

step "the MINIMIZE step: condense tre pla -min, the minimizer, condense pla tre -min" "MINIMIZE step" 2 -- \
  "$top/scripts/minimize-step.sh" "$build/condense/condense" "$espresso"
show KAVRIN2.TRE

cp "$top/sample/designs/placer/fit231.TRE" .
step "placer: fitting a sample design into the VEXA236" placer 0 -- "$build/placer/placer" fit231.TRE
show COUNT4.Rpt Placer.PLC

cp "$top/sample/designs/unburn/counter.jed" .
step "unburn: the sample 16V8 map back to design source" unburn 0 -- "$build/unburn/unburn" counter.jed
show counter.pl2

cp "$top/sample/designs/unburnx/vexa100.jed" .
step "unburnx: the sample VEXA100 map back to design source" unburnx 0 -- "$build/unburnx/unburnx" vexa100.jed
show vexa100.pl2
