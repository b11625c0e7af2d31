#!/bin/sh
# Runs the CTest suite of a built tree with every failed assertion's texts captured
# (SENSOR_REPORT_CAPTURE) and holds the distinct texts against tests/golden/report_texts.txt:
# source file, function, check text and detail of each report, the scratch roots written as
# <root>. A change that alters a printed check text, a detail or the function a report names
# fails here, and so does a report that the suite no longer reaches.
#   sh tests/check_report_texts.sh BUILD_DIR [CTEST_ARGS...]
#   SENSOR_REPORT_TEXTS_UPDATE=1 sh tests/check_report_texts.sh BUILD_DIR   rewrites the list
set -u

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd) || exit 1; shift
golden="$top/tests/golden/report_texts.txt"
capture="$build/report-texts.capture"
rm -f "$capture"

(cd "$build" && SENSOR_REPORT_CAPTURE="$capture" ctest "$@")
suite=$?

# A scratch root (tests/common, sensorctl) is a fresh name each run; a record is cut at 512
# bytes, which keeps the list readable where a test reports a text of several kilobytes.
collected=$(touch "$capture" &&
    sed -E 's#/tmp(/(sensor-test|sensorctl)-[A-Za-z0-9]{6})+#<root>#g' "$capture" |
    cut -c1-512 | LC_ALL=C sort -u)

if [ "${SENSOR_REPORT_TEXTS_UPDATE:-0}" = 1 ]; then
    printf '%s\n' "$collected" >"$golden"
    echo "report texts: $(wc -l <"$golden") written to $golden"
    exit "$suite"
fi
if ! printf '%s\n' "$collected" | diff -u "$golden" - >"$build/report-texts.diff"; then
    echo "report texts differ from $golden (- expected, + seen in this run):"
    cat "$build/report-texts.diff"
    exit 1
fi
echo "report texts: all $(wc -l <"$golden") as in $golden"
exit "$suite"
