#!/bin/sh
# Installs the build tools and libraries the project needs, when any is missing (Debian, root).
set -eu

PACKAGES="cmake g++ make pkg-config binutils libtinyxml-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libedit-dev
    clang libclang-rt-dev"

missing=""
for pkg in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done

if [ -n "$missing" ]; then
    echo "installing:$missing"
    if [ "$(id -u)" -ne 0 ]; then
        echo "error: packages missing and not root; install them with apt-get:$missing" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
fi
