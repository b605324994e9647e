#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the normal build, then the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of
# every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen

scripts/build.sh build-test -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-test --output-on-failure -j2

if [ -f fuzz/CMakeLists.txt ] && [ "${TOVALUNE_SKIP_SANITIZERS:-0}" != 1 ]; then
    scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTOVALUNE_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-asan --output-on-failure -j2
    scripts/fuzz.sh 8
fi
