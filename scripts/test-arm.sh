#!/bin/sh
# Cross-builds the whole project for the camera's 32-bit ARM target (arm-linux-gnueabihf,
# Cortex-A7, NEON, hard float) and runs the whole test suite under qemu-user. Installs the
# Debian multiarch packages it needs when they are missing (root).
#   sh scripts/test-arm.sh            build in build-arm/ and run the suite
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-arm"
jobs="${SENSOR_TEST_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# The build set first: the script also runs on its own, on a machine nothing else set up.
sh "$top/scripts/setup.sh"
sh "$top/scripts/setup.sh" --arm

qemu=$(command -v qemu-arm)
# Debian's armhf C library and loader under /, not the cross toolchain's copies: that loader
# beside Debian's armhf libc crashes in thread creation. Programs started through binfmt_misc
# read the prefix from the environment.
export QEMU_LD_PREFIX=/

# The tests start ARM programs themselves (sensorctl in its end-to-end tests, death tests that
# re-execute their own binary): the kernel must hand ARM executables to qemu.
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/qemu-arm" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "error: ARM executables are not registered with binfmt_misc; as root run $0" >&2
        exit 1
    fi
    [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
    # 32-bit little-endian ARM ELF executables and shared objects, run by qemu-arm opened now
    # (F), so the registration holds whatever the mount namespace of a later caller.
    printf '%s' ':qemu-arm:M::\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$qemu"':F' \
        >"$binfmt/register"
fi
grep -qx enabled "$binfmt/qemu-arm" || echo 1 >"$binfmt/qemu-arm"

# One optimised cross build of everything (no sanitizers on ARM), then the whole suite.
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-armhf.cmake" \
      "-DCMAKE_CROSSCOMPILING_EMULATOR=$qemu;-L;/"
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs"
