#!/bin/sh
# Builds the project and runs every check of the test command, one stage after another, and
# ends with a one-line verdict. Each stage's whole output is kept in build-logs/STAGE.log.
set -u

top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${SENSOR_TEST_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 8 ] && jobs=8
export SENSOR_TEST_JOBS="$jobs"
logs="$top/build-logs"
mkdir -p "$logs"

if ! sh "$top/scripts/setup.sh"; then
    echo "verdict: FAIL (set-up could not install what the tests need)"
    exit 1
fi

# Builds one configuration and runs its CTest suite: build_and_test BUILD_DIR [CMAKE_ARGS...]
build_and_test() {
    build="$1"; shift
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" &&
        cmake --build "$build" -j "$jobs" &&
        (cd "$build" && ctest --output-on-failure -j "$jobs")
}

# The sanitizer trees are built at -O1 with line tables only: the sanitizers' usual level, and
# much cheaper to compile on a small machine than -O2 with full debug information.
sanitizer_flags="-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
# Fuzzing time per target: 30 s, or 15 s on a machine of fewer than 4 cores, where the
# targets run two at a time.
if [ "$jobs" -ge 4 ]; then fuzz_seconds=30; else fuzz_seconds=15; fi

# The stages, in the order they run. Each is a function that fails when its check fails.
# Every C++ source laid out as .clang-format says (sh scripts/format.sh mends it); a second.
stage_format() {
    sh "$top/scripts/format.sh" --check
}
# The suite's run also holds every failed assertion's printed texts against their list.
stage_suite() {
    cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        cmake --build "$top/build" -j "$jobs" &&
        sh "$top/tests/check_report_texts.sh" "$top/build" --output-on-failure -j "$jobs"
}
stage_sanitizers() {
    ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:halt_on_error=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        build_and_test "$top/build-sanitize" -DSENSOR_SANITIZE=ON "$sanitizer_flags"
}
# The 32-bit ARM target: one cross build, the whole suite under qemu-user.
stage_arm() {
    sh "$top/scripts/test-arm.sh"
}
# A library-only armhf build against a minimal sysroot, installed with DESTDIR, and the
# conformance kit built from that staging tree alone and run under qemu-user.
stage_staging() {
    sh "$top/scripts/test-staging.sh"
}
# The library and the conformance kit built and run with the oldest supported toolchain (GCC 10
# in a Debian 11 root kept under /var/cache); skipped where no such root can be made.
stage_oldest() {
    sh "$top/scripts/test-oldest.sh"
}
# The page of `sensorctl serve` in headless Chromium. Skips (and says so) only where no browser
# can be installed; about 10 s.
stage_browser() {
    cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        cmake --build "$top/build" -j "$jobs" --target sensorctl || return 1
    if ! sh "$top/scripts/setup-browser.sh"; then
        echo "SKIPPED: browser: Chromium, chromium-driver or python3-selenium cannot be installed here"
        return 0
    fi
    /usr/bin/python3 "$top/tests/browser/serve_browser_test.py" "$top/build/tools/sensorctl"
    rc=$?
    if [ "$rc" -eq 77 ]; then
        echo "SKIPPED: browser: the test found no browser, driver or Selenium to drive"
        return 0
    fi
    return "$rc"
}
# libFuzzer targets: every committed corpus replayed, then each target fuzzed for
# SENSOR_FUZZ_SECONDS (fuzz_seconds above by default), as many at once as there are cores.
stage_fuzz() {
    SENSOR_FUZZ_JOBS="$jobs" sh "$top/scripts/fuzz.sh" "${SENSOR_FUZZ_SECONDS:-$fuzz_seconds}"
}
# The whole suite and the two-channel stress program under ThreadSanitizer.
stage_tsan() {
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tests/tsan.supp" \
        build_and_test "$top/build-tsan" -DSENSOR_TSAN=ON "$sanitizer_flags"
}
# The served ONVIF services driven by the npm "onvif" client; about 10 s.
stage_onvif() {
    cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        cmake --build "$top/build" -j "$jobs" --target sensorctl || return 1
    if ! modules=$(sh "$top/scripts/setup-onvif.sh"); then
        echo "SKIPPED: onvif: Node.js or the npm onvif package cannot be installed here"
        return 0
    fi
    node "$top/tests/onvif/npm_client_test.js" "$top/build/tools/sensorctl" "$modules"
}
STAGES="format suite sanitizers tsan arm staging oldest fuzz browser onvif"

passed=0; failed=0; failed_stages=""; skipped_stages=""
for name in $STAGES; do
    log="$logs/$name.log"
    printf '== %s ==\n' "$name"
    start=$(date +%s)
    if "stage_$name" >"$log" 2>&1; then ok=1; else ok=0; fi
    took=$(( $(date +%s) - start ))
    # CTest's summary and the names of failed tests, not the whole build output.
    grep -E '^SKIPPED|^[0-9]+% tests passed|^The following tests FAILED|^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess)' "$log"
    if [ "$ok" -eq 1 ] && grep -q '^SKIPPED' "$log"; then
        skipped_stages="$skipped_stages $name"
        printf '%s: skipped after %ss\n' "$name" "$took"
    elif [ "$ok" -eq 1 ]; then
        passed=$((passed + 1))
        printf '%s: passed in %ss\n' "$name" "$took"
    else
        failed=$((failed + 1)); failed_stages="$failed_stages $name"
        printf -- '--- last lines of %s ---\n' "$log"
        tail -n 60 "$log"
        printf '%s: FAILED after %ss (whole output in %s)\n' "$name" "$took" "$log"
    fi
done

stages=$(echo $STAGES | wc -w)
# A stage that could not run here is no failure, but the verdict names it.
skipped=""
[ -n "$skipped_stages" ] && skipped=", skipped:$skipped_stages"
if [ "$failed" -eq 0 ] && [ -z "$skipped_stages" ]; then
    echo "verdict: PASS, all $passed stages passed ($STAGES)"
    exit 0
fi
if [ "$failed" -eq 0 ]; then
    echo "verdict: PASS, $passed of $stages stages passed$skipped"
    exit 0
fi
echo "verdict: FAIL, $failed of $stages stages failed:$failed_stages$skipped"
exit 1
