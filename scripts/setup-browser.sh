#!/bin/sh
# Installs what the browser test of `sensorctl serve` drives, when any is missing (Debian, root):
# Chromium, its WebDriver and Selenium for Debian's own Python. Fails when they cannot be had.
set -eu

PACKAGES="chromium chromium-driver python3-selenium"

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
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
