#!/bin/sh
# Builds the libFuzzer targets (clang, ASan+UBSan) in build-fuzz/, replays every committed
# corpus, then fuzzes each target for SECONDS (default 30), as many at once as there are cores
# (SENSOR_FUZZ_JOBS overrides). Fails when a replay or a run finds anything; the input that did
# is left in build-fuzz/artifacts/. Prints the executions each target reached, and per second.
#
# As root it runs in a mount namespace of its own whose /tmp is a fresh file system in memory:
# the targets' scratch roots are there (files written without a disk under them), and the
# check that no target wrote a camera path under /tmp sees only what the targets did, not what
# other programs of the machine do meanwhile. Elsewhere it says so and runs as it is, with the
# scratch roots in /dev/shm where that is writable.
#   sh scripts/fuzz.sh [SECONDS]
set -u

if [ -z "${SENSOR_FUZZ_NAMESPACE:-}" ]; then
    if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1 &&
        unshare -m --propagation private true 2>/dev/null; then
        SENSOR_FUZZ_NAMESPACE=private exec unshare -m --propagation private sh "$0" "$@"
    fi
    SENSOR_FUZZ_NAMESPACE=shared
fi
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "$SENSOR_FUZZ_NAMESPACE" = private ]; then
    # A tree that lives in /tmp (a clone there) stays where it is over the fresh /tmp: the old
    # /tmp is held at a mount point of its own while the tree's folder is bound back.
    held=""
    case "$top/" in
    /tmp/*)
        held=$(mktemp -d /dev/shm/sensor-fuzz-tmp.XXXXXX) && mount --bind /tmp "$held" ||
            { echo "fuzz: cannot hold /tmp to keep the tree in it"; exit 1; } ;;
    esac
    mount -t tmpfs -o mode=1777 sensor-fuzz-tmp /tmp ||
        { echo "fuzz: cannot mount a private /tmp"; exit 1; }
    if [ -n "$held" ]; then
        mkdir -p "$top" && mount --bind "$held${top#/tmp}" "$top" ||
            { echo "fuzz: cannot keep the tree $top in the private /tmp"; exit 1; }
        umount "$held" && rmdir "$held"
    fi
    export TMPDIR=/tmp
else
    echo "fuzz: no private mount namespace (needs root and unshare): the camera-path check sees the whole machine"
    if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
fi

seconds="${1:-30}"
build="$top/build-fuzz"
corpora="$top/fuzz/corpus"
jobs="${SENSOR_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
[ "$jobs" -gt 8 ] && jobs=8
# The largest input a timed run makes: past the bundled styles (16 KB), short of the crash
# inputs of the corpora (whole replays cover those), whose mutations would each cost as much.
max_len=32768
# Targets that parse their whole input as a style take less: a style with a few controls of
# each kind and every construct (their small seeds) fits, and so does a text nested far past
# the loader's bound; a whole bundled page, mutated, costs as much as several small ones.
style_max_len=10240
max_len_of() {
    case "$1" in
    fuzz_style_merge | fuzz_style_loader) echo "$style_max_len" ;;
    *) echo "$max_len" ;;
    esac
}
# The rate every target is meant to reach, so that a timed run gets far: one short of it is
# named after the table (not a failure: the rate follows the machine's load).
aim_per_second=1000
# One input taking longer than this is a hang (the slowest, a whole start-up, takes milliseconds).
per_input_timeout=25

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSENSOR_FUZZ=ON -DSENSOR_BUILD_TESTS=OFF -DSENSOR_HOST_FUZZ_FORMS=ON >/dev/null || exit 1
cmake --build "$build" -j "$jobs" --target sensor_fuzz_targets >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log"; exit 1; }

# The targets the build defines, each with its committed corpus: a target without one would be
# built and never run.
targets=$(sed -n 's/^sensor_add_fuzz_target(\([a-z_]*\)[ )].*/\1/p' "$top/fuzz/CMakeLists.txt")
[ -n "$targets" ] || { echo "fuzz: no target found in fuzz/CMakeLists.txt"; exit 1; }
for target in $targets; do
    [ -d "$corpora/$target" ] || { echo "fuzz: $target has no corpus folder fuzz/corpus/$target"; exit 1; }
done
# The camera's own paths must not appear: every target runs in a scratch root. In the private
# namespace /tmp holds only what the targets made.
camera_paths="/mnt/mtd /hd1 /tmp/Debug.sign /tmp/merge_style_ch*"
present_before=$(ls -d $camera_paths 2>/dev/null)
mkdir -p "$build/artifacts" "$build/logs" "$build/work"
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=""

# Every committed input, the findings' crash inputs among them, once.
for target in $targets; do
    if ! "$build/fuzz/$target" -runs=0 -timeout="$per_input_timeout" \
        -artifact_prefix="$build/artifacts/$target-" "$corpora/$target" \
        >"$build/logs/$target.replay.log" 2>&1; then
        echo "replay $target: FAILED (see $build/logs/$target.replay.log)"
        tail -n 30 "$build/logs/$target.replay.log"
        failed="$failed $target"
    else
        echo "replay $target: $(ls "$corpora/$target" | wc -l) inputs passed"
    fi
done

# Fuzzing, in rounds of $jobs targets. New inputs go to build-fuzz/work, never to the
# committed corpora.
# Leaks are looked for per input in the replay above; while fuzzing, a search of the whole heap
# after each input that allocated more than it freed (every channel start does) would cost
# most of the time, so they are looked for once, when the run ends.
run_one() {
    mkdir -p "$build/work/$1"
    "$build/fuzz/$1" -max_total_time="$seconds" -timeout="$per_input_timeout" -detect_leaks=0 \
        -max_len="$(max_len_of "$1")" \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$1-" \
        "$build/work/$1" "$corpora/$1" >"$build/logs/$1.log" 2>&1
    echo $? >"$build/logs/$1.rc"
}
pids=""; running=0
for target in $targets; do
    run_one "$target" &
    pids="$pids $!"; running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait $pids; pids=""; running=0
    fi
done
[ -n "$pids" ] && wait $pids

printf '%-22s %12s %10s %s\n' target executions "per second" result
slow=""
for target in $targets; do
    rc=$(cat "$build/logs/$target.rc" 2>/dev/null || echo 1)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log" | tail -n 1)
    # "Done N runs in S second(s)": the time the target actually ran.
    ran=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$build/logs/$target.log" | tail -n 1)
    rate="?"
    if [ -n "$runs" ] && [ -n "$ran" ] && [ "$ran" -gt 0 ]; then rate=$((runs / ran)); fi
    if [ "$rate" != "?" ] && [ "$rate" -lt "$aim_per_second" ]; then slow="$slow $target"; fi
    if [ "$rc" -eq 0 ]; then result=ok; else result="FINDING (see $build/logs/$target.log)"; failed="$failed $target"; fi
    printf '%-22s %12s %10s %s\n' "$target" "${runs:-?}" "$rate" "$result"
done
[ -z "$slow" ] || echo "fuzz: below $aim_per_second inputs a second:$slow"
for target in $failed; do
    echo "--- $target ---"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$build/logs/$target.log" | head -n 8
done
present_after=$(ls -d $camera_paths 2>/dev/null)
if [ "$present_after" != "$present_before" ]; then
    echo "fuzz: a target wrote outside its scratch root:" $present_after
    failed="$failed (camera paths)"
fi
[ -z "$failed" ] || { echo "fuzz: findings in:$failed"; exit 1; }
echo "fuzz: no findings"
