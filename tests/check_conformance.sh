#!/bin/sh
# The conformance kit as a host runs it: installed with the library, built against the
# installed tree alone, run against the bundled PC stand-ins (it must pass), then against
# deliberately broken services (it must fail, naming the service):
#   - an OVFile with an extra member: the kit does not compile, the failed assertion names OVFile;
#   - a GThread::stop that does not wait, preloaded: "FAIL: GThread: stop returned ...";
#   - an OVMutexManager that does not unlock, preloaded: "FAIL: OVMutexManager: ...".
#   check_conformance.sh SOURCE_DIR BUILD_DIR CXX
set -u
src="$1"; build="$2"; cxx="$3"

tmp=$(mktemp -d /tmp/sensor-conformance-XXXXXX) || exit 1
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" ||
    { cat "$tmp/install.log"; fail "install"; }
kit="$prefix/share/sensorparam/conformance"
[ -f "$kit/CMakeLists.txt" ] || fail "the kit is not installed under share/sensorparam/conformance"

cmake -S "$kit" -B "$tmp/kit" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
      >"$tmp/kit.log" 2>&1 && cmake --build "$tmp/kit" >>"$tmp/kit.log" 2>&1 ||
    { cat "$tmp/kit.log"; fail "the kit does not build against the installed tree"; }

# run NAME [PRELOAD]: runs the kit in a scratch directory of its own; its output in $tmp/NAME.out.
run() {
    mkdir -p "$tmp/scratch-$1"
    LD_LIBRARY_PATH="$prefix/lib" LD_PRELOAD="${2:-}" SENSOR_WAIT_SCALE=0 \
        SENSOR_SIM_PROFILE="$prefix/share/sensorparam/profiles/default_1080p.profile" \
        "$tmp/kit/sensorparam-conformance" "$tmp/scratch-$1" >"$tmp/$1.out" 2>&1
}

run stand-ins || { cat "$tmp/stand-ins.out"; fail "the kit fails against the bundled stand-ins"; }
grep -qx 'conformance: PASS' "$tmp/stand-ins.out" || fail "the kit did not report PASS"
grep -c '^ok: ' "$tmp/stand-ins.out" | sed 's/^/stand-ins: checks passed: /'

# expect_failure NAME LINE: the run failed, printed LINE (a fixed text) and no PASS.
expect_failure() {
    status=$1; name=$2; line=$3
    [ "$status" -ne 0 ] || { cat "$tmp/$name.out"; fail "$name: the kit passed a broken service"; }
    grep -qF "$line" "$tmp/$name.out" || { cat "$tmp/$name.out"; fail "$name: no line '$line'"; }
    grep -q 'conformance: PASS' "$tmp/$name.out" && fail "$name: PASS printed as well"
    echo "$name: failed as it must: $(grep -F "$line" "$tmp/$name.out" | head -n 1)"
}

for broken in BrokenStop BrokenUnlock; do
    "$cxx" -std=c++17 -shared -fPIC -I "$prefix/include" -o "$tmp/lib$broken.so" \
        "$src/tests/conformance/$broken.cpp" || fail "$broken does not build"
done
run broken-stop "$tmp/libBrokenStop.so"
expect_failure $? broken-stop "FAIL: GThread: stop returned while the body was still running"
run broken-unlock "$tmp/libBrokenUnlock.so"
expect_failure $? broken-unlock "FAIL: OVMutexManager: the lock is still held after the guard's scope ended"

cmake -S "$kit" -B "$tmp/kit-wrong" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
      -DSENSOR_CONFORMANCE_HOST_HEADER="$src/tests/conformance/WrongOVFile.h" >"$tmp/wrong.out" 2>&1 ||
    { cat "$tmp/wrong.out"; fail "the kit does not configure with a host header"; }
# The layout checks' object alone: the failure is a compile-time one.
cmake --build "$tmp/kit-wrong" --target ConformanceLayout.cpp.o >>"$tmp/wrong.out" 2>&1
expect_failure $? wrong "OVFile: its size differs from the layout the library was built with"
echo "conformance: passes against the stand-ins, fails on each broken service"
