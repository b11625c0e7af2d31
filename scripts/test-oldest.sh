#!/bin/sh
# The oldest toolchain the project supports, as cameras in the field have it: a Debian 11 root
# (GCC 10, glibc 2.31, CMake 3.18), made with debootstrap once and kept outside the clone, in
# which the library alone (-DSENSOR_BUILD_TOOLS=OFF) is built with -std=c++17 and installed,
# and the conformance kit is built against it and run. Skips, and says so, where no such root
# can be made (no debootstrap, not root, no Debian mirror); each step is bounded in time.
#   sh scripts/test-oldest.sh
#   SENSOR_OLDEST_ROOT=/path   where the root is kept (default /var/cache/sensorparam/bullseye)
set -u

top=$(cd "$(dirname "$0")/.." && pwd)
root="${SENSOR_OLDEST_ROOT:-/var/cache/sensorparam/bullseye}"
mirror="${SENSOR_OLDEST_MIRROR:-http://deb.debian.org/debian}"
jobs="${SENSOR_TEST_JOBS:-$(nproc 2>/dev/null || echo 2)}"
packages="g++,cmake,make,pkg-config,libtinyxml-dev"
skip() { echo "SKIPPED: oldest: $*"; exit 0; }

[ "$(id -u)" -eq 0 ] || skip "making and entering a Debian 11 root needs root"
if [ ! -f "$root/.complete" ]; then
    sh "$top/scripts/setup.sh" debootstrap || skip "debootstrap cannot be installed here"
    rm -rf "$root"
    mkdir -p "$(dirname "$root")"
    echo "making a Debian 11 root in $root (once; about 300 MB)"
    if ! timeout 900 debootstrap --variant=minbase --include="$packages" bullseye "$root" "$mirror" \
            >"$root.log" 2>&1; then
        tail -n 5 "$root.log"
        rm -rf "$root"
        skip "debootstrap could not make a Debian 11 root from $mirror (see $root.log)"
    fi
    touch "$root/.complete"
fi

# The clone, copied in (sources only), built and run inside the root. /proc for the
# toolchain and the tests' threads; unmounted whatever happens.
work="$root/tmp/sensorparam"
rm -rf "$work"
mkdir -p "$work"
(cd "$top" && git ls-files -z 2>/dev/null | xargs -0 tar cf - 2>/dev/null || tar cf - --exclude='./build*' .) |
    (cd "$work/" && tar xf -)
mount -t proc proc "$root/proc" 2>/dev/null
trap 'umount "$root/proc" 2>/dev/null; rm -rf "$work"' EXIT

timeout 1200 chroot "$root" /bin/sh -eu -c "
    cd /tmp/sensorparam
    g++ --version | head -n 1
    cmake --version | head -n 1
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_STANDARD=17 \
          -DSENSOR_BUILD_TOOLS=OFF -DSENSOR_BUILD_TESTS=OFF -DSENSOR_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build build -j $jobs >/dev/null
    cmake --install build --prefix /tmp/sensorparam/prefix >/dev/null
    for family in GLIBC GLIBCXX CXXABI; do
        objdump -T prefix/lib/libsensorparam.so.1 | grep -o \"\${family}_[0-9][0-9.]*\" |
            sort -u -V | tail -n 1 | sed 's/^/built here, the library needs at most /'
    done
    cmake -S prefix/share/sensorparam/conformance -B kit -DCMAKE_PREFIX_PATH=/tmp/sensorparam/prefix >/dev/null
    cmake --build kit -j $jobs >/dev/null
    mkdir scratch
    LD_LIBRARY_PATH=/tmp/sensorparam/prefix/lib SENSOR_WAIT_SCALE=0 \
        SENSOR_SIM_PROFILE=/tmp/sensorparam/prefix/share/sensorparam/profiles/default_1080p.profile \
        kit/sensorparam-conformance scratch >kit.out 2>&1 || { cat kit.out; exit 1; }
    grep -x 'conformance: PASS' kit.out
"
