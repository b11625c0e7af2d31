#!/bin/sh
# Measures what the library costs on the board: the stripped size of libsensorparam.so for
# x86-64 and armhf at -O2 and -Os, and what it imports. Builds only the library (no tools, tests
# or benchmarks), in build-cost/; installs the build set and the armhf cross set when missing.
# Prints the table of README.md's section on the ARM target, as it stands there, with the
# compilers it was measured with.
#   sh scripts/cost.sh
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
sh "$top/scripts/setup.sh"
sh "$top/scripts/setup.sh" --arm
out="$top/build-cost"
jobs="${SENSOR_TEST_JOBS:-$(nproc 2>/dev/null || echo 2)}"
mkdir -p "$out"

# The optimisation goes into the flags of the build type None, after the toolchain's CPU flags.
# measure TARGET OPT: sets bytes, imports and needed (the libraries, by short name).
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
          -DSENSOR_BUILD_TESTS=OFF -DSENSOR_BUILD_TOOLS=OFF -DSENSOR_BUILD_BENCHMARKS=OFF \
          $toolchain >/dev/null
    cmake --build "$dir" -j "$jobs" --target sensorparam >/dev/null
    "$strip" -o "$dir/libsensorparam.stripped" "$dir/libsensorparam.so"
    bytes=$(wc -c <"$dir/libsensorparam.stripped")
    imports=$(sh "$top/tests/check_symbols.sh" imports "$nm" "$dir/libsensorparam.so" \
              "$top/interfaces/PlatformImports.txt" | sed -n 's/.*imports \([0-9]*\) platform.*/\1/p')
    needed=$("$objdump" -p "$dir/libsensorparam.so" | awk '$1 == "NEEDED" {
        name = $2; sub(/\.so.*/, "", name); sub(/^lib/, "", name)
        if (name == "tinyxml") name = "TinyXML"; else if (name == "stdc++") name = "libstdc++"
        else if (name == "gcc_s") name = "libgcc_s"; else if (name == "c") name = "libc"
        else if (name == "m") name = "libm"
        printf "%s%s", sep, name; sep = ", " }')
    compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$dir"/CMakeFiles/*/CMakeCXXCompiler.cmake)
    compiler_version=$("$compiler" --version | head -n 1)
}

# "183 896 bytes (180 KiB)"
size() {
    printf '%s' "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\| \)/\1 \2\3/' -e 'ta'
    printf ' bytes (%s KiB)' $(( ($1 + 512) / 1024 ))
}

measured=""
echo "| target | -O2 | -Os | imports |"
echo "|---|---|---|---|"
for target in x86-64 armhf; do
    measure "$target" -O2; o2=$bytes
    measured="$measured${measured:+ and }$compiler_version ($target)"
    measure "$target" -Os; os=$bytes
    if [ "$target" = armhf ]; then
        label="armhf (Cortex-A7, NEON, hard float)"
        what="the same $imports platform symbols; $needed"
    else
        label="x86-64"
        what="$imports of the platform symbols of \`interfaces/PlatformImports.txt\`; $needed"
    fi
    echo "| $label | $(size "$o2") | $(size "$os") | $what |"
done
echo
echo "Measured with $measured."
