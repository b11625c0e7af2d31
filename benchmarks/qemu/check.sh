#!/bin/sh
# Builds the guest instruction counter (InsnCount.cpp, against the plugin header of the installed
# qemu-user, which scripts/setup-qemu-plugin.sh fetches once) into DIR and checks it against
# code of known instruction counts (InsnCountCheck.cpp, cross-built for 32-bit ARM) before
# anything is measured with it. Prints nothing and exits 0 when the counter is built and exact;
# one line and exit 1 otherwise.
#   sh benchmarks/qemu/check.sh DIR      (DIR/libsensor_insn_count.so)
set -u
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
out="${1:?usage: check.sh DIR}"
fail() { echo "$*"; exit 1; }

header=$(sh "$top/scripts/setup-qemu-plugin.sh" 2>&1) || fail "$header"
command -v qemu-arm >/dev/null 2>&1 || fail "no qemu-arm here"
command -v arm-linux-gnueabihf-g++ >/dev/null 2>&1 || fail "no arm-linux-gnueabihf-g++ here"
mkdir -p "$out" || fail "cannot make $out"
plugin="$out/libsensor_insn_count.so"
c++ -std=c++17 -O2 -Wall -Wextra -Werror -shared -fPIC -I"$(dirname "$header")" \
    "$here/InsnCount.cpp" -o "$plugin" 2>"$out/build.log" ||
    fail "the instruction counter does not build (see $out/build.log)"
arm-linux-gnueabihf-g++ -std=c++17 -O2 -Wall -Werror -pthread "$here/InsnCountCheck.cpp" \
    -o "$out/insn_count_check" 2>>"$out/build.log" ||
    fail "the instruction counter's check does not build (see $out/build.log)"

# The main thread's two counted calls: 5 + (2 * 1000 + 1) and 3 + (2 * 10 + 1), with the
# other thread's call (a spin of unknown length) finishing between them. The same with one
# instruction per translated block, where whole-block counting is per-instruction counting.
expected='sensor_bench_measured 2006
sensor_bench_floor other
sensor_bench_floor 24'
for mode in "" -singlestep; do
    rm -f "$out/check.counts"
    QEMU_LD_PREFIX=/ qemu-arm -L / $mode -plugin "$plugin,out=$out/check.counts" \
        "$out/insn_count_check" >"$out/check.out" 2>&1 ||
        fail "the instruction counter's check does not run (see $out/check.out)"
    got=$(sed '2s/ [0-9]*$/ other/' "$out/check.counts" 2>/dev/null)
    [ "$got" = "$expected" ] ||
        fail "the instruction counter miscounts known code${mode:+ ($mode)}: $(tr '\n' ';' <"$out/check.counts" 2>/dev/null)"
done
