#!/bin/sh
# Builds sensorctl and shows a channel of the bundled sample camera at work on this PC.
# With --serve [OPTIONS...] it serves the sample's image-settings page instead (sensorctl serve;
# the options go to sensorctl, e.g. --camera thermal-dual --channel 2); Ctrl-C stops it.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

sh "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$jobs" --target sensorctl

tool="$top/build/tools/sensorctl"

if [ "${1:-}" = "--serve" ]; then
    shift
    echo "== the image-settings page of the sample camera: open the URL below in a browser"
    exec "$tool" --quiet "$@" serve --open
fi
# The scratch copies of this demonstration go here, away from the repository's sample.
demo=$(mktemp -d "${TMPDIR:-/tmp}/sensorctl-demo-XXXXXX")
export TMPDIR="$demo"

# Shows a command and runs it; --quiet keeps the library's console reports out of the way
# (its error log in the camera root still has them).
show() {
    echo
    echo "\$ sensorctl $*"
    "$tool" --quiet "$@" 2>&1
}

echo "== channel 1 up: two settings applied and read back, scheme 1 changed too, both flushed"
show --keep status set '(34,60)(2353,55)' get '(34,2353)' scheme 1 set '(34,30)' get '(34)' flush \
     scheme 0 flush
root=$(ls -d "$demo"/sensorctl-* | head -n 1)
files="$root/mnt/mtd/code/config_file"

echo
echo "== the parameter files of that camera root, decoded (brightness and contrast lines)"
# The decode's own status decides, not the filter's (the command line shown always matches).
decoded=$(show --root "$root" decode "$files/sensor1_0.cfg" decode "$files/sensor1_1.cfg") || {
    printf '%s\n' "$decoded"
    echo "demo: the decode failed" >&2
    exit 1
}
printf '%s\n' "$decoded" | grep -E '^\$|KEY_(BRIGHTNESS|CONTRAST) *$'

echo
echo "== a restart loads them again; by the time rule the sensor thread takes scheme 1 at 20:00"
echo "   (the waits run 50 times faster here: SENSOR_WAIT_SCALE=0.02)"
SENSOR_WAIT_SCALE=0.02 show --root "$root" --time 19:59 get '(34)' scheme 1 set '(8001,20)(8003,24)' \
     scheme 0 set '(8000,1)' wait 61 get '(34)'

echo
echo "camera root of the demonstration: $root"
echo
echo "To see this camera's image-settings page in a browser: sh scripts/demo.sh --serve"
echo "(it prints http://127.0.0.1:8765/ to open; Ctrl-C stops it; docs/serve.md tells more)"
