#!/bin/sh
# Runs the ONVIF host example on a scratch copy of the sample zoom camera and checks what it
# prints: the style's brightness range, the values it set read back, and the fault of a value
# outside the options.
#   sh run_example.sh EXAMPLE EXAMPLES_DIR
set -u
root=$(mktemp -d /tmp/sensor-test-onvif-example-XXXXXX) || exit 1
trap 'rm -rf "$root"' EXIT
cp -R "$2/cameras/ipc-zoom/." "$root/"
mkdir -p "$root/hd1/moduleConfig"
cp -R "$2/sensorConfig" "$root/hd1/moduleConfig/sensorConfig"
out=$(SENSOR_ROOT="$root" SENSOR_WAIT_SCALE=0 "$1" 2>/dev/null) || { printf '%s\n' "$out"; exit 1; }
printf '%s\n' "$out"
for line in "brightness options 0..100" "brightness 65 ir-cut OFF longest shutter 40000 us" "done"; do
    printf '%s\n' "$out" | grep -qxF "$line" || { echo "FAIL: no line '$line'"; exit 1; }
done
printf '%s\n' "$out" | grep -q '^fault Sender ter:InvalidArgVal ter:SettingsInvalid: ' ||
    { echo "FAIL: no SettingsInvalid fault for a brightness outside the options"; exit 1; }
