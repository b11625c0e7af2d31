#!/bin/sh
# A firmware build as a camera vendor makes it: a sysroot that holds only the C library, the C++
# runtime and TinyXML (no pkg-config file for it), the library alone cross-built for armhf
# against it (-DSENSOR_BUILD_TOOLS=OFF, no tests, benchmarks or fuzzing) and installed into a
# staging tree with DESTDIR, then the conformance kit built from that staging tree alone and
# run under qemu-user against the PC stand-ins, with the sysroot's libraries only.
#   sh scripts/test-staging.sh        everything in build-staging/
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build-staging"
jobs="${SENSOR_TEST_JOBS:-$(nproc 2>/dev/null || echo 2)}"
triple=arm-linux-gnueabihf
toolchain="$top/cmake/toolchain-armhf.cmake"

sh "$top/scripts/setup.sh"
sh "$top/scripts/setup.sh" --arm
mkdir -p "$out"

# The sysroot: the cross toolchain's C library and C++ runtime (one build of glibc, loader
# included), and TinyXML's header and armhf library without its .pc file. Made once.
sysroot="$out/sysroot"
if [ ! -f "$sysroot/.complete" ]; then
    rm -rf "$sysroot"
    mkdir -p "$sysroot/usr" "$sysroot/lib"
    cp -a "/usr/$triple/include" "/usr/$triple/lib" "$sysroot/usr/"
    cp -a "/usr/$triple/lib/ld-linux-armhf.so.3" "$sysroot/lib/"
    cp -a /usr/include/tinyxml.h "$sysroot/usr/include/"
    cp -a /usr/lib/$triple/libtinyxml.so* "$sysroot/usr/lib/"
    touch "$sysroot/.complete"
fi

# The library alone, installed into the staging tree, built by the compiler named on the
# command line (a versioned name, as a vendor's toolchain has its own), not the toolchain
# file's default.
cxx=$(ls /usr/bin/$triple-g++-[0-9]* 2>/dev/null | head -n 1)
[ -n "$cxx" ] || cxx=$(command -v $triple-g++)
staging="$out/staging"
rm -rf "$staging"
# Configured afresh each time (the objects stay), so that the cache holds only what this
# configuration looked for.
rm -f "$out/library/CMakeCache.txt"
cmake -S "$top" -B "$out/library" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_SYSROOT="$sysroot" -DCMAKE_CXX_COMPILER="$cxx" \
      -DSENSOR_BUILD_TOOLS=OFF -DSENSOR_BUILD_TESTS=OFF -DSENSOR_BUILD_BENCHMARKS=OFF \
      -DSENSOR_FUZZ=OFF -DCMAKE_INSTALL_PREFIX=/usr >"$out/library-configure.log"
cat "$out/library-configure.log"
# Nothing of the tools was looked for.
if grep -E -i '^(nlohmann_json_DIR|LIBEDIT_[A-Z_]*|HTTPLIB_[A-Z_]*|benchmark_DIR|GTest_DIR)[:=]' \
        "$out/library/CMakeCache.txt"; then
    echo "FAIL: the library-only build looked for a dependency of the tools or tests"
    exit 1
fi
grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" "$out/library/CMakeCache.txt" ||
    { echo "FAIL: the build does not use the compiler given, $cxx"; exit 1; }
grep -qx "CMAKE_SYSROOT:[A-Z]*=$sysroot" "$out/library/CMakeCache.txt" ||
    { echo "FAIL: the build does not use the sysroot given"; exit 1; }
grep -q 'TinyXML without a pkg-config file' "$out/library-configure.log" ||
    { echo "FAIL: TinyXML was not found as a plain header and library"; exit 1; }
cmake --build "$out/library" -j "$jobs"
DESTDIR="$staging" cmake --install "$out/library" >/dev/null
file "$staging/usr/lib/libsensorparam.so.1"* | grep -q 'ARM' ||
    { echo "FAIL: the staged library is not an ARM one"; exit 1; }

# The kit from the staging tree alone: the package is found there, nowhere else.
kit="$staging/usr/share/sensorparam/conformance"
rm -rf "$out/kit"
cmake -S "$kit" -B "$out/kit" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_SYSROOT="$sysroot" \
      -DCMAKE_FIND_ROOT_PATH="$staging" -DCMAKE_PREFIX_PATH=/usr
cmake --build "$out/kit" -j "$jobs"

# Under qemu with the sysroot as the board's root: its loader and its C library, one build.
scratch=$(mktemp -d /tmp/sensor-staging-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
qemu-arm -L "$sysroot" -E "LD_LIBRARY_PATH=$staging/usr/lib:/usr/lib" -E SENSOR_WAIT_SCALE=0 \
    -E "SENSOR_SIM_PROFILE=$staging/usr/share/sensorparam/profiles/default_1080p.profile" \
    "$out/kit/sensorparam-conformance" "$scratch" | tee "$out/conformance.out" | grep -v '^ok: '
grep -qx 'conformance: PASS' "$out/conformance.out"
echo "staging: library-only armhf build installed with DESTDIR, conformance kit passed under qemu"
