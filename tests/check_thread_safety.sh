#!/bin/sh
# Compiles every source of the library with clang's thread-safety analysis, its warnings as
# errors: a member the host lock guards touched without it, or a "caller's lock" step called
# where the lock is not held, fails here. Syntax only, so it costs seconds. Skipped (and says
# so) where clang is missing; scripts/setup.sh installs it.
#   sh tests/check_thread_safety.sh [SOURCE_ROOT]
top="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$top" || exit 1
clang=$(command -v clang++ || command -v clang++-14) || {
    echo "SKIPPED: thread safety: no clang++ here (sh scripts/setup.sh installs it)"
    exit 0
}
jobs=${SENSOR_TEST_JOBS:-2}
status=0
# The library's layers; the file name each report carries does not matter to the analysis.
sources=$(ls diag/*.cpp storage/*.cpp config/*.cpp controller/*.cpp)
printf '%s\n' $sources | xargs -P "$jobs" -I{} "$clang" -std=c++17 -fsyntax-only \
    -Wthread-safety -Werror=thread-safety -Wno-unknown-warning-option -ferror-limit=0 \
    -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 -DSENSOR_SOURCE_FILE='"x"' -I"$top" {} || status=1
[ "$status" -eq 0 ] && echo "thread safety: $(printf '%s\n' $sources | wc -l) sources pass"

# The analysis must still see the lock: a table read without it has to be refused.
probe=$(mktemp /tmp/sensor-thread-safety-XXXXXX.cpp) || exit 1
trap 'rm -f "$probe"' EXIT
cat >"$probe" <<'PROBE'
#include "controller/ISensorController.h"
struct UnlockedRead : ISensorController {
    KeyVal* scratch() { return m_pstKeyValTmp; }
};
PROBE
if ! "$clang" -std=c++17 -fsyntax-only -Wthread-safety -Werror=thread-safety -I"$top" "$probe" \
    2>&1 | grep -q "reading variable 'm_pstKeyValTmp' requires holding mutex 'this'"; then
    echo "FAIL: a guarded table read without the host lock passes the analysis"
    status=1
fi
exit "$status"
