#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks in a Release tree (build-bench) and runs
# them: every case at 1,000 to 1,000,000 entries, a summary of time per entry and ratio
# to the input/output floor, then start-up and memory measured in child processes, and
# the goals met or missed. Extra arguments go to the benchmark executable, for example
#   scripts/bench.sh --benchmark_filter=reading     one case
#   scripts/bench.sh --memory                       only start-up and memory
# Not part of the test command: it takes a few minutes and its numbers depend on the
# machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DTOVALUNE_BUILD_BENCHMARKS=ON \
    -DTOVALUNE_BUILD_TESTS=OFF
export QT_QPA_PLATFORM=offscreen
if (($# == 0)); then
    # Three runs of each case, reported by their median: the machine may be shared.
    set -- --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
exec build-bench/bench/tovalune_bench "$@"
