#!/usr/bin/env bash
# Builds the benchmarks and runs every one, printing their tables (Markdown) on stdout;
# progress goes to stderr. Options go to each benchmark (--quick: small sizes only).
# K2_BENCH_RUNS sets the number of runs of each measure, K2_BENCH_DIR where their files go.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-8}"
scripts/install-deps.sh bench >&2
cmake --preset bench >&2
cmake --build --preset bench -j "$jobs" >&2

echo "## Benchmarks"
echo
echo "Measured on: $(uname -srm); $(nproc) cores; $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo) of memory;" \
     "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //');" \
     "scratch on $(df -T "${K2_BENCH_DIR:-${TMPDIR:-/tmp}}" | awk 'NR == 2 {print $2}')"
# Every program built from bench/ that prints a table of bench/measure.h (the Google
# Benchmark ones print their own report and are run by hand).
benches=(
  archive_bench
  sti_decode_bench
  k2tool_bench
  window_bench
)
for bench in "${benches[@]}"; do
  build/bench/bench/"$bench" "$@"
done
