#!/usr/bin/env bash
# Builds the suite and runs condense on the sample design with the sample
# installation, in a scratch directory, and shows what it wrote.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/build.sh" -DBUILD_TESTING=OFF
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/sample/designs/demo/KAVRIN2.TRE" "$work/"
cd "$work"
export KAVRIN="$top/sample/kavrin"
set +e
"$build/condense/condense" tre pla </dev/null
rc=$?
set -e
echo "condense exit code: $rc"
echo "---- KAVRIN2.PLA"
cat KAVRIN2.PLA
exit $rc
