#!/bin/sh
# Fetches the plugin header of the installed qemu-user from Debian's own qemu source package, so
# that benchmarks/qemu/ can build an instruction counter against exactly the plugin interface the
# installed qemu-arm loads. apt-get fetches the package through a scratch apt configuration of
# source lines and checks it against Debian's signed indexes; only the one header is kept, under
# the cache folder (never in the clone). Prints the header's path; exits 1, with one line on
# standard error, where it cannot be had (no qemu-user, no network, not root).
#   sh scripts/setup-qemu-plugin.sh
#   SENSOR_QEMU_PLUGIN_CACHE=/path   where the header is kept (default /var/cache/sensorparam/qemu-plugin)
#   SENSOR_QEMU_PLUGIN_MIRROR=URL    the Debian mirror (default http://deb.debian.org)
set -u

top=$(cd "$(dirname "$0")/.." && pwd)
cache="${SENSOR_QEMU_PLUGIN_CACHE:-/var/cache/sensorparam/qemu-plugin}"
mirror="${SENSOR_QEMU_PLUGIN_MIRROR:-http://deb.debian.org}"
fail() { echo "qemu plugin header: $*" >&2; exit 1; }

installed=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null) || fail "qemu-user is not installed"
[ -n "$installed" ] || fail "qemu-user is not installed"
# A binary-only rebuild (+bN) comes from the source of the version before it.
version=$(echo "$installed" | sed 's/+b[0-9]*$//')
header="$cache/$version/qemu-plugin.h"
if [ -f "$header" ]; then
    echo "$header"
    exit 0
fi
[ "$(id -u)" -eq 0 ] || fail "not cached in $cache and fetching it needs root"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/lists/partial" "$work/fetch" "$work/src"
codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-bookworm}")
cat >"$work/src.list" <<LIST
deb-src $mirror/debian $codename main
deb-src $mirror/debian-security $codename-security main
deb-src $mirror/debian $codename-updates main
LIST
scratch_apt() {
    limit="$1"; shift
    timeout "$limit" apt-get -q -o Dir::Etc::SourceList="$work/src.list" \
        -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists="$work/lists" "$@"
}
scratch_apt 300 update >"$work/log" 2>&1 ||
    fail "the source indexes cannot be fetched (no network to the Debian mirror?)"
(cd "$work/fetch" && scratch_apt 600 source --download-only "qemu=$version") >>"$work/log" 2>&1 ||
    fail "the source of qemu $version cannot be fetched from $mirror (no network?)"
orig=$(ls "$work/fetch"/qemu_*.orig.tar.* 2>/dev/null | head -n 1)
debian=$(ls "$work/fetch"/qemu_*.debian.tar.* 2>/dev/null | head -n 1)
[ -n "$orig" ] && [ -n "$debian" ] || fail "apt fetched no qemu source tarballs"
# Only the header from the upstream tarball, then those of Debian's patches that touch it, in
# the order of their series, so the header is the one the installed binary was built from.
(cd "$work/src" &&
    tar xf "$orig" --strip-components=1 --wildcards '*/include/qemu/qemu-plugin.h' &&
    tar xf "$debian" debian/patches) >>"$work/log" 2>&1 ||
    fail "the header cannot be taken out of $(basename "$orig")"
[ -f "$work/src/include/qemu/qemu-plugin.h" ] || fail "the qemu source has no include/qemu/qemu-plugin.h"
series="$work/src/debian/patches/series"
if [ -f "$series" ]; then
    sed 's/#.*//' "$series" | while read -r name _; do
        [ -n "$name" ] || continue
        file="$work/src/debian/patches/$name"
        grep -q '^+++ [^ ]*include/qemu/qemu-plugin\.h' "$file" 2>/dev/null || continue
        sh "$top/scripts/setup.sh" patchutils >/dev/null 2>&1 || exit 1
        (cd "$work/src" && filterdiff -i '*include/qemu/qemu-plugin.h' "$file" | patch -p1 -s) ||
            exit 1
    done >>"$work/log" 2>&1 || fail "a Debian patch of the header does not apply"
fi
mkdir -p "$cache/$version"
cp "$work/src/include/qemu/qemu-plugin.h" "$header.part" && mv "$header.part" "$header" ||
    fail "cannot write $header"
echo "$header"
