#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang) and runs each for SECONDS on a copy
# of its seed corpus, so that nothing is written into the repository.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default 60 seconds, every target)
# An input that breaks a property is left in fuzz/corpus-work/artifacts/; keep it under
# tests/data/fuzz-regressions/<target>/ so that tovalune_core_tests replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
if (($#)); then
    targets=("$@")
else
    targets=()
    for source in fuzz/fuzz_*.cpp; do
        name="${source#fuzz/fuzz_}"
        targets+=("${name%.cpp}")
    done
fi

# -O1 keeps the fuzzers fast; a Debug configuration keeps Qt's own assertions on.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DCMAKE_CXX_COMPILER=clang++ -DTOVALUNE_FUZZ=ON -DTOVALUNE_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target fuzz_targets -j2

work="fuzz/corpus-work"
mkdir -p "$work/artifacts"
# The save targets write a file per input: keep that off the disk when memory allows.
scratch="$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}" )/tovalune-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

failed=()
for target in "${targets[@]}"; do
    corpus="$work/$target"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp fuzz/corpus/"$target"/* "$corpus"/
    echo "== fuzz_$target for ${seconds}s"
    if ! build-fuzz/fuzz/fuzz_"$target" "$corpus" \
        -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
        -artifact_prefix="$work/artifacts/$target-" -print_final_stats=1 \
        >"$work/$target.log" 2>&1; then
        failed+=("$target")
        tail -n 60 "$work/$target.log"
    fi
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^#[0-9]+.*DONE' \
        "$work/$target.log" || true
done

if ((${#failed[@]})); then
    echo "Fuzz targets that found a problem: ${failed[*]} (inputs in $work/artifacts/)"
    exit 1
fi
