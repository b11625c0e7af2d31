#!/bin/sh
# Builds the project and runs the whole test suite, then again built with ASan and UBSan.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

sh "$top/scripts/setup.sh"

run_suite() {
    build="$1"; shift
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$build" -j "$jobs"
    (cd "$build" && ctest --output-on-failure -j "$jobs")
}

echo "== test suite =="
run_suite "$top/build"

echo "== test suite with AddressSanitizer and UndefinedBehaviorSanitizer =="
ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:halt_on_error=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    run_suite "$top/build-sanitize" -DSENSOR_SANITIZE=ON

echo "all tests passed, with and without sanitizers"
