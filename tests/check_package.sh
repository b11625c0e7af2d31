#!/bin/sh
# Installs the built tree into a temporary prefix and uses it as an integrator would: the
# library component alone holds the library, its headers and package files and nothing of the
# PC stand-ins; every installed header compiles on its own; the host example builds against the
# installed tree through pkg-config and through find_package, and both builds run it in a
# scratch camera root.
#   check_package.sh SOURCE_DIR BUILD_DIR VERSION CXX
set -u
src="$1"; build="$2"; version="$3"; cxx="$4"

tmp=$(mktemp -d /tmp/sensor-package-XXXXXX) || exit 1
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# 1. The library component on its own.
lib="$tmp/library"
cmake --install "$build" --prefix "$lib" --component sensorparam >"$tmp/install.log" ||
    { cat "$tmp/install.log"; fail "install of the library component"; }
for f in lib/libsensorparam.so.$version lib/pkgconfig/sensorparam.pc \
         include/sensorparam/controller/ISensorController.h include/sensorparam/controller/SensorVersion.h \
         lib/cmake/sensorparam/sensorparamConfig.cmake share/sensorparam/PlatformImports.txt; do
    [ -f "$lib/$f" ] || fail "the library component lacks $f"
done
major=${version%%.*}
[ "$(readlink "$lib/lib/libsensorparam.so.$major")" = "libsensorparam.so.$version" ] ||
    fail "libsensorparam.so.$major is not the SONAME link to libsensorparam.so.$version"
[ "$(readlink "$lib/lib/libsensorparam.so")" = "libsensorparam.so.$major" ] ||
    fail "libsensorparam.so is not the development link to libsensorparam.so.$major"
soname=$(objdump -p "$lib/lib/libsensorparam.so.$version" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = "libsensorparam.so.$major" ] || fail "SONAME is '$soname'"
stray=$(find "$lib" -name '*sensorhost*' -o -name '*sensorsim*' -o -name 'Sim*.h' -o -name 'HostTestControls.h')
[ -z "$stray" ] || fail "the library component carries PC stand-ins: $stray"
grep -q 'sensorhost\|sensorsim' "$lib/lib/pkgconfig/sensorparam.pc" "$lib"/lib/cmake/sensorparam/sensorparamTargets*.cmake &&
    fail "the library's package files pull in a PC stand-in"
[ "$(PKG_CONFIG_PATH="$lib/lib/pkgconfig" pkg-config --modversion sensorparam)" = "$version" ] ||
    fail "sensorparam.pc does not carry version $version"
# Usable where TinyXML installed no .pc file, as in many firmware sysroots: nothing but the
# package's own directory on the search path.
flags=$(PKG_CONFIG_LIBDIR="$lib/lib/pkgconfig" PKG_CONFIG_PATH="" pkg-config --cflags --libs sensorparam) ||
    fail "sensorparam.pc needs another package's .pc file"
# shellcheck disable=SC2086
set -- $flags
[ "$#" -eq 3 ] && [ "$3" = "-lsensorparam" ] &&
    [ "$(cd "${1#-I}" && pwd -P)" = "$(cd "$lib/include" && pwd -P)" ] &&
    [ "$(cd "${2#-L}" && pwd -P)" = "$(cd "$lib/lib" && pwd -P)" ] ||
    fail "sensorparam.pc gives '$flags', not the prefix's include and library directories and -lsensorparam"
grep -q "#define SENSOR_PROJECT_VERSION \"$version\"" "$lib/include/sensorparam/controller/SensorVersion.h" ||
    fail "SensorVersion.h does not carry version $version"

# The CMake package of the library component alone: the library's target, and the stand-ins
# reported missing as the optional components they are.
mkdir -p "$tmp/probe"
cat >"$tmp/probe/CMakeLists.txt" <<'PROBE'
cmake_minimum_required(VERSION 3.16)
project(probe LANGUAGES CXX)
find_package(sensorparam REQUIRED OPTIONAL_COMPONENTS host sim)
if(NOT TARGET sensorparam::sensorparam)
    message(FATAL_ERROR "no target sensorparam::sensorparam")
endif()
if(sensorparam_host_FOUND OR sensorparam_sim_FOUND OR TARGET sensorparam::sensorhost)
    message(FATAL_ERROR "the library component alone provides a PC stand-in")
endif()
message(STATUS "probe: sensorparam ${sensorparam_VERSION}")
PROBE
cmake -S "$tmp/probe" -B "$tmp/probe/build" -DCMAKE_PREFIX_PATH="$lib" \
      -DCMAKE_CXX_COMPILER="$cxx" >"$tmp/probe.log" 2>&1 ||
    { cat "$tmp/probe.log"; fail "find_package(sensorparam) on the library component"; }
grep -q "probe: sensorparam $version" "$tmp/probe.log" ||
    fail "find_package(sensorparam) does not report version $version"

# 2. The library component carries every host service the library imports, and every public
# header stands on its own, included with its prefix from the installed include directory
# alone: no include of ours may resolve through a generic folder such as interfaces/.
for service in GThread ModuleConfigure OVFile OVLogger OVMutex OrvaneTime StringHandler SySystem \
               SystemInfoParser VideoStreamModule ia_ioctrl; do
    [ -f "$lib/include/sensorparam/interfaces/$service.h" ] ||
        fail "the library component lacks the host service header interfaces/$service.h"
done
unprefixed=$(grep -rn '#include "' "$lib/include" | head -n 3)
[ -z "$unprefixed" ] || fail "installed headers include without the sensorparam/ prefix: $unprefixed"
(cd "$lib/include" && find . -name '*.h' | sed 's|^\./||') | while read -r h; do
    printf '#include <%s>\n' "$h" |
        "$cxx" -std=c++17 -fsyntax-only -I "$lib/include" -x c++ - ||
        { echo "FAIL: installed header $h does not compile on its own"; exit 1; }
done || exit 1

# 3. Everything, the stand-ins included, as a PC host build needs it.
full="$tmp/full"
cmake --install "$build" --prefix "$full" >"$tmp/install.log" ||
    { cat "$tmp/install.log"; fail "install of all components"; }
[ -f "$full/lib/libsensorhost.so" ] && [ -f "$full/lib/libsensorsim.so" ] ||
    fail "the host and sim components did not install their libraries"

example="$src/examples/host"
export PKG_CONFIG_PATH="$full/lib/pkgconfig"
# shellcheck disable=SC2046
"$cxx" -std=c++17 -o "$tmp/example-pkgconfig" "$example/HostExample.cpp" \
    $(pkg-config --cflags --libs sensorparam sensorparam-host sensorparam-sim) ||
    fail "the example does not build through pkg-config"
cmake -S "$example" -B "$tmp/example-cmake" -DCMAKE_PREFIX_PATH="$full" \
      -DCMAKE_CXX_COMPILER="$cxx" >"$tmp/cmake.log" 2>&1 &&
    cmake --build "$tmp/example-cmake" >>"$tmp/cmake.log" 2>&1 ||
    { cat "$tmp/cmake.log"; fail "the example does not build through find_package"; }

# 4. Both programs on a scratch copy of the sample camera. The simulator reads its default
# profile from the installed copy beside its library: nothing names the source tree, and no
# variable points it anywhere.
strings "$full/lib/libsensorsim.so" | grep -q "sim/profiles/default_1080p.profile" &&
    fail "libsensorsim.so names the source tree's profile"
for program in "$tmp/example-pkgconfig" "$tmp/example-cmake/host-example"; do
    root="$tmp/root-$(basename "$program")"
    mkdir -p "$root/hd1/moduleConfig"
    cp -R "$src/examples/cameras/ipc-zoom/." "$root/"
    cp -R "$src/examples/sensorConfig" "$root/hd1/moduleConfig/sensorConfig"
    out=$(env -u SENSOR_SIM_PROFILE SENSOR_ROOT="$root" LD_LIBRARY_PATH="$full/lib" \
          SENSOR_WAIT_SCALE=0 "$program" 2>"$tmp/stderr") ||
        { printf '%s\n' "$out"; cat "$tmp/stderr"; fail "$program exited with an error"; }
    grep -q "^sensorsim:" "$tmp/stderr" &&
        { cat "$tmp/stderr"; fail "$program: the simulator did not find its installed profile"; }
    printf '%s\n' "$out"
    for line in "sensorparam $version" "brightness 50 contrast 60" "stored in the scheme file: yes" "done"; do
        printf '%s\n' "$out" | grep -qxF "$line" || fail "$program did not print '$line'"
    done
    [ "$(od -An -tx1 -N8 "$root/mnt/mtd/code/config_file/sensor1_0.cfg" | tr -d ' ')" != "" ] ||
        fail "$program wrote no parameter file in its root"
done

# 5. The README states the same version.
grep -qi "version $version" "$src/README.md" || fail "README.md does not state version $version"
echo "package: installed, consumed through pkg-config and find_package, example ran twice"
