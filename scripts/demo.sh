#!/usr/bin/env bash
# Builds the suite and runs condense on the sample design with the sample
# installation, in a scratch directory, and shows what it wrote.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/setup.sh"
"$top/scripts/build.sh" -DBUILD_TESTING=OFF
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/sample/designs/demo/KAVRIN2.TRE" "$work/"
cd "$work"
export KAVRIN="$top/sample/kavrin"
espresso="$build/tools/espresso/espresso"

echo "==== condense tre pla: the PLA groups of the sample design"
set +e
"$build/condense/condense" tre pla </dev/null
rc=$?
set -e
echo "condense exit code: $rc"
cat KAVRIN2.PLA
rm -f KAVRIN2.PLA

echo
echo "==== the MINIMIZE step: condense tre pla -min, the minimizer, condense pla tre -min"
set +e
"$top/scripts/minimize-step.sh" "$build/condense/condense" "$espresso"
rc=$?
set -e
echo "MINIMIZE step exit code: $rc"
echo "---- KAVRIN2.TRE"
cat KAVRIN2.TRE
[ "$rc" -le 2 ] || exit "$rc"

echo
echo "==== placer: fitting a sample design into the VEXA236"
cp "$top/sample/designs/placer/fit231.TRE" "$work/"
set +e
"$build/placer/placer" fit231.TRE </dev/null
rc=$?
set -e
echo "placer exit code: $rc"
echo "---- COUNT4.Rpt"
cat COUNT4.Rpt
echo "---- Placer.PLC"
cat Placer.PLC
[ "$rc" -eq 0 ] || exit "$rc"

echo
echo "==== unburn: the sample 16V8 map back to design source"
cp "$top/sample/designs/unburn/counter.jed" "$work/"
set +e
"$build/unburn/unburn" counter.jed </dev/null
rc=$?
set -e
echo "unburn exit code: $rc"
echo "---- counter.pl2"
cat counter.pl2
[ "$rc" -eq 0 ]

echo
echo "==== unburnx: the sample VEXA100 map back to design source"
cp "$top/sample/designs/unburnx/vexa100.jed" "$work/"
set +e
"$build/unburnx/unburnx" vexa100.jed </dev/null
rc=$?
set -e
echo "unburnx exit code: $rc"
echo "---- vexa100.pl2"
cat vexa100.pl2
[ "$rc" -eq 0 ]
