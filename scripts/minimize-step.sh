#!/usr/bin/env bash
# The MINIMIZE step on KAVRIN2.TRE in the current directory: condense
# writes the PLA groups, the two-level minimizer runs on each group with
# its "#DVQ ESPRESSO" options, and condense reads the groups back into
# KAVRIN2.TRE.
#   minimize-step.sh CONDENSE [ESPRESSO]
# Without ESPRESSO (or when it is not there) the groups come back
# unminimized. KAVRIN must name the installation; MINIMIZE_OPTIONS adds
# options to both runs of condense (for instance -t or -dt).
set -euo pipefail
condense=$1
espresso=${2:-}
top=$(cd "$(dirname "$0")/.." && pwd)
"$condense" tre pla -min -auxo KAVRIN2.aux ${MINIMIZE_OPTIONS:-} </dev/null || [ $? -eq 2 ]
if [ -n "$espresso" ] && [ -x "$espresso" ]; then
  python3 "$top/tests/tools/espresso/run-groups.py" --espresso "$espresso" KAVRIN2.PLA
else
  echo "minimizer not available: the groups go back unminimized"
fi
"$condense" pla tre -min -auxi KAVRIN2.aux ${MINIMIZE_OPTIONS:-} </dev/null
