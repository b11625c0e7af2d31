#!/bin/sh
# Installs what the browser test of `sensorctl serve` drives, when any is missing (Debian, root):
# Chromium, its WebDriver and Selenium for Debian's own Python, and axe-core (the accessibility
# checker the test runs inside the page) with npm into a folder outside the tree,
# $SENSOR_NPM_DIR (/var/cache/sensorparam-npm by default), where the test reads it. Fails when
# any of them cannot be had.
set -eu
here=$(dirname "$0")
sh "$here/setup.sh" chromium chromium-driver python3-selenium
# npm may come with the machine's Node.js rather than as Debian's own package.
command -v npm >/dev/null 2>&1 || sh "$here/setup.sh" npm
npm_dir=${SENSOR_NPM_DIR:-/var/cache/sensorparam-npm}
[ -f "$npm_dir/node_modules/axe-core/axe.min.js" ] && exit 0
mkdir -p "$npm_dir"
npm install --prefix "$npm_dir" --no-audit --no-fund --no-save --silent axe-core@4
