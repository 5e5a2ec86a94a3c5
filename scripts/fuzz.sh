#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang with libFuzzer, AddressSanitizer and
# UBSan), writes each target's seed corpus and runs the targets one after the other for
# SECONDS each (default 60). The corpus grows in build/fuzz/corpus/TARGET from run to run;
# a finding stops the script, its input kept in build/fuzz/findings/ and its report at the
# end of build/fuzz/logs/TARGET.log.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# FUZZ_FLAGS adds libFuzzer flags (FUZZ_FLAGS=-fork=2: two fuzzing processes at once); JOBS
# sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(sti_decode_fuzz slf_archive_fuzz slf_journal_fuzz edt_field_fuzz po_parse_fuzz wine_registry_fuzz picture_import_fuzz mod_file_fuzz)

scripts/install-deps.sh sanitize
cmake --preset fuzz
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}"

out=build/fuzz
mkdir -p "$out/findings" "$out/logs"
# The targets write their files into a scratch folder; in memory, their flushes cost nothing.
scratch_root=/dev/shm
[ -d "$scratch_root" ] && [ -w "$scratch_root" ] || scratch_root=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_root/k2fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

for t in "${targets[@]}"; do
  bin=$out/fuzz/$t
  rm -rf "$out/seeds/$t"
  "$bin" --make-seeds "$out/seeds/$t" >/dev/null
  mkdir -p "$out/corpus/$t"
  echo "fuzzing $t for ${seconds}s"
  # shellcheck disable=SC2086
  if ! "$bin" -max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/findings/$t-" ${FUZZ_FLAGS:-} "$out/corpus/$t" "$out/seeds/$t" >"$out/logs/$t.log" 2>&1; then
    tail -n 60 "$out/logs/$t.log"
    echo "$t: a finding; its input is in $out/findings/" >&2
    exit 1
  fi
  # One line: libFuzzer's closing count (in fork mode, its last status line) and peak memory.
  { grep -E '^(Done |#[0-9]+: )' "$out/logs/$t.log" | tail -n 1; grep -E '^stat::peak_rss_mb' "$out/logs/$t.log"; } |
    tr -s '\n ' ' ' || true
  echo
done
echo "fuzzing found nothing"
