#!/usr/bin/env bash
# Runs a Windows build's tests under Wine: ctest ARGS... in a Wine prefix of its own, with
# one wineserver kept up for the whole run (scripts/wine-env.sh). Fails when Wine cannot
# run, unless K2_SKIP_WINE=1, which skips the tests with a note.
#   scripts/wine-ctest.sh --preset mingw -j8
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
k2_wine_start
if [ "$k2_wine_ready" != 1 ]; then
  exit 0
fi
ctest "$@"
