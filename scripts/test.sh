#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the normal build, then the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of
# every fuzz target, and the Windows build's quick check (its scripts, and its stages up
# to the Qt build on an empty cache). TOVALUNE_SKIP_SANITIZERS=1 runs the normal build's
# tests alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
passed=0

# Runs one build tree's tests and adds them to the count; a failure stops the script.
run_tests() {
    local log
    log=$(mktemp)
    ctest --test-dir "$@" --output-on-failure -j2 | tee "$log"
    local total
    total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")
    rm -f "$log"
    passed=$((passed + ${total:-0}))
}

scripts/build.sh build-test -DCMAKE_BUILD_TYPE=Debug -DTOVALUNE_WARNINGS_AS_ERRORS=ON
run_tests build-test

# The Debian package: a Release tree of the program alone, packed, installed with
# apt-get, started from /usr/bin as an ordinary user under Xvfb, and removed again.
tests/package/debian_package.sh build-deb

if [ "${TOVALUNE_SKIP_SANITIZERS:-0}" != 1 ]; then
    # Any sanitizer report ends its test with a failure. Only leaks inside system
    # libraries (fontconfig, X11 and the like) are suppressed, never our own. The options
    # are set for the build as well, since test discovery runs the test executables.
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTOVALUNE_SANITIZE=ON -DTOVALUNE_WARNINGS_AS_ERRORS=ON
    run_tests build-asan --timeout 600
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

    # A short run of every fuzz target (about a minute in all).
    scripts/fuzz.sh 8
fi

# The Windows build's stages before the long Qt build, from nothing.
scripts/windows/check.sh

echo "Every stage passed."
echo "${passed} passed, 0 failed"
