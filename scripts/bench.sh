#!/bin/sh
# Builds and runs the benchmarks in an optimised build.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
sh "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build-bench" -DCMAKE_BUILD_TYPE=Release -DSENSOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$top/build-bench" -j "$(nproc)" --target sensor_bench
SENSOR_WAIT_SCALE=0 "$top/build-bench/sensor_bench" "$@"
