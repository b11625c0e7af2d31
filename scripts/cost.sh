#!/bin/sh
# Measures what the library costs on the board: the stripped size of libsensorparam.so for
# x86-64 and armhf at -O2 and -Os, and what it imports. Builds only the library, in
# build-cost/; installs the build set and the armhf cross set when missing.
#   sh scripts/cost.sh
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
sh "$top/scripts/setup.sh"
sh "$top/scripts/setup.sh" --arm
out="$top/build-cost"
jobs="${SENSOR_TEST_JOBS:-$(nproc 2>/dev/null || echo 2)}"
mkdir -p "$out"

# The optimisation goes into the flags of the build type None, after the toolchain's CPU flags.
# measure TARGET OPT: prints "TARGET OPT BYTES PLATFORM-IMPORTS NEEDED-LIBRARIES"
measure() {
    target="$1"; opt="$2"; dir="$out/$target$opt"
    if [ "$target" = armhf ]; then
        toolchain="-DCMAKE_TOOLCHAIN_FILE=$top/cmake/toolchain-armhf.cmake"
        strip=arm-linux-gnueabihf-strip; nm=arm-linux-gnueabihf-nm; objdump=arm-linux-gnueabihf-objdump
    else
        toolchain=""
        strip=strip; nm=nm; objdump=objdump
    fi
    # shellcheck disable=SC2086
    cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS_NONE=$opt" \
          -DSENSOR_BUILD_TESTS=OFF $toolchain >/dev/null
    cmake --build "$dir" -j "$jobs" --target sensorparam >/dev/null
    "$strip" -o "$dir/libsensorparam.stripped" "$dir/libsensorparam.so"
    bytes=$(wc -c <"$dir/libsensorparam.stripped")
    imports=$(sh "$top/tests/check_symbols.sh" imports "$nm" "$dir/libsensorparam.so" \
              "$top/interfaces/PlatformImports.txt" | sed -n 's/.*imports \([0-9]*\) platform.*/\1/p')
    needed=$("$objdump" -p "$dir/libsensorparam.so" | awk '$1 == "NEEDED" { printf "%s ", $2 }')
    echo "$target $opt $bytes $imports $needed"
}

for target in x86-64 armhf; do
    for opt in -O2 -Os; do
        measure "$target" "$opt"
    done
done
