#!/usr/bin/env bash
# Builds everything and runs every test: the full build (editor, k2tool, core), the core
# without Qt, the benchmarks (built, not run; the README says how to run them), the
# Windows editor and k2tool on a static Qt with their portable folder and zip
# (scripts/build-windows.sh; Qt is built once into a cache), the Windows build of every
# test suite run under Wine (which must run here, unless K2_SKIP_WINE=1), the full build
# again with clang's AddressSanitizer, LeakSanitizer and UBSan and all its tests, and every
# fuzz target for 20 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test bench cross windows wine sanitize
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
cmake --preset core
cmake --build --preset core -j "$jobs"
ctest --preset core -j "$jobs"
cmake --preset bench
cmake --build --preset bench -j "$jobs"
JOBS=$jobs scripts/build-windows.sh
JOBS=$jobs scripts/test-packages.sh
K2_QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -n 1)
export K2_QT_WINDOWS
cmake --preset windows-tests
cmake --build --preset windows-tests -j "$jobs"
scripts/wine-ctest.sh --preset windows-tests -j "$jobs"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
JOBS=$jobs scripts/fuzz.sh 20
echo "all tests passed"
