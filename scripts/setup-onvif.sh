#!/bin/sh
# Installs the outside ONVIF client the onvif stage drives, when missing: Node.js from Debian
# (when there is none) and the npm package "onvif" at a fixed version, into build-onvif-clients/
# beside the tree's builds (git-ignored, never committed). Prints the folder of its modules.
#   sh scripts/setup-onvif.sh
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
# The version the stage was written against; a newer one is taken only by changing this.
version=0.8.3
dir="$top/build-onvif-clients"

command -v node >/dev/null 2>&1 || sh "$top/scripts/setup.sh" nodejs >&2
command -v npm >/dev/null 2>&1 || sh "$top/scripts/setup.sh" npm >&2
if ! grep -q "\"version\": \"$version\"" "$dir/node_modules/onvif/package.json" 2>/dev/null; then
    mkdir -p "$dir"
    (cd "$dir" && npm install --no-audit --no-fund --loglevel=error --no-save "onvif@$version") >&2
fi
echo "$dir/node_modules"
