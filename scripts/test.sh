#!/usr/bin/env bash
# Builds and runs the tests of the stages named, in this order when none is named:
#   default  the full build (editor, k2tool, core) and every test through ctest
#   core     the core and k2tool without Qt, with their tests
#   bench    the benchmarks, built, not run (docs/benchmarks.md says how to run them)
#   windows  the Windows editor and k2tool on a static Qt with their portable folder, zip and
#            installer (scripts/build-windows.sh; Qt is built once into a cache)
#   packages the Debian package and the installer checked (scripts/test-packages.sh): lintian,
#            the desktop entry, AppStream, an install into a scratch root, the installer under Wine
#   wine     the Windows build of every test suite, run under Wine (which must run here,
#            unless K2_SKIP_WINE=1)
#   asan     the full build again with clang's AddressSanitizer, LeakSanitizer and UBSan,
#            and all its tests
#   fuzz     every fuzz target for 20 seconds
# Each stage installs only the packages it needs. JOBS sets the parallel jobs (default: every
# processor).
#   scripts/test.sh [STAGE...]
set -euo pipefail
cd "$(dirname "$0")/.."
all_stages=(default core bench windows packages wine asan fuzz)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
  if [[ " ${all_stages[*]} " != *" $stage "* ]]; then
    echo "usage: $0 [$(IFS='|'; echo "${all_stages[*]}")]..." >&2
    exit 2
  fi
done
jobs=${JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

# One preset configured, built and, unless it is only built, tested.
preset() {
  cmake --preset "$1"
  cmake --build --preset "$1" -j "$jobs"
  [ "${2:-}" = build-only ] || ctest --preset "$1" -j "$jobs"
}

for stage in "${stages[@]}"; do
  echo "== test stage: $stage"
  case "$stage" in
    default)
      scripts/install-deps.sh test
      preset default
      ;;
    core)
      scripts/install-deps.sh core
      preset core
      ;;
    bench)
      scripts/install-deps.sh bench
      preset bench build-only
      ;;
    windows)
      JOBS=$jobs scripts/build-windows.sh
      ;;
    packages)
      JOBS=$jobs scripts/test-packages.sh
      ;;
    wine)
      scripts/install-deps.sh windows wine
      K2_QT_WINDOWS=$(JOBS=$jobs scripts/build-qt-windows.sh | tail -n 1)
      export K2_QT_WINDOWS
      cmake --preset windows-tests
      cmake --build --preset windows-tests -j "$jobs"
      scripts/wine-ctest.sh --preset windows-tests -j "$jobs"
      ;;
    asan)
      scripts/install-deps.sh sanitize
      preset asan
      ;;
    fuzz)
      JOBS=$jobs scripts/fuzz.sh 20
      ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "all tests passed"
else
  echo "tests passed: ${stages[*]}"
fi
