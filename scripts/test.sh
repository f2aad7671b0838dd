#!/usr/bin/env bash
# Builds the suite with its tests and runs them all.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/setup.sh"
"$top/scripts/build.sh" -DBUILD_TESTING=ON "$@"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
