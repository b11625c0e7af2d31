#!/bin/sh
# Installs Debian packages the project needs, when any is missing (root). Without arguments:
# the build tools and libraries; --arm: the 32-bit ARM cross build and qemu-user; with other
# arguments: those packages (a name ending in ":armhf" adds that architecture first). The one
# place the project's scripts install anything.
#   sh scripts/setup.sh                          build set
#   sh scripts/setup.sh --arm                    the armhf cross set
#   sh scripts/setup.sh chromium chromium-driver  further packages
set -eu

if [ "${1:-}" = "--arm" ]; then
    PACKAGES="g++-arm-linux-gnueabihf qemu-user libtinyxml-dev:armhf libgtest-dev:armhf libgmock-dev:armhf libedit-dev:armhf"
elif [ "$#" -gt 0 ]; then
    PACKAGES="$*"
else
    PACKAGES="cmake g++ make pkg-config binutils clang-format libtinyxml-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libedit-dev libcpp-httplib-dev libmicrohttpd-dev clang libclang-rt-dev abigail-tools"
fi

missing=""
for pkg in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done
[ -n "$missing" ] || exit 0

echo "installing:$missing"
if [ "$(id -u)" -ne 0 ]; then
    echo "error: packages missing and not root; install them with apt-get:$missing" >&2
    exit 1
fi
case "$missing" in
    *:armhf*) dpkg --print-foreign-architectures | grep -qx armhf || dpkg --add-architecture armhf ;;
esac
apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
