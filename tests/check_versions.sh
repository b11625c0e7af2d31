#!/bin/sh
# The shipped library needs no newer C library, libstdc++ or C++ ABI than README.md states for
# its target: compares the highest GLIBC_, GLIBCXX_ and CXXABI_ versions among the versioned
# symbols `objdump -T` shows with the row of README's table, so that a dependency on a newer
# symbol fails here before it fails on a camera.
#   check_versions.sh OBJDUMP LIBRARY README TARGET      TARGET: x86-64 or armhf
set -u
objdump="$1"; library="$2"; readme="$3"; target="$4"

row=$(grep -E "^\| $target \| GLIBC_" "$readme" | head -n 1)
[ -n "$row" ] || { echo "README.md states no versions for $target ('| $target | GLIBC_...')"; exit 1; }
symbols=$("$objdump" -T "$library") || exit 1
if printf '%s\n' "$symbols" | grep -q -E '__(asan|tsan|ubsan)_'; then
    echo "instrumented build: the statement is that of the library as it ships; skipped"
    exit 77
fi
status=0
for family in GLIBC GLIBCXX CXXABI; do
    stated=$(printf '%s\n' "$row" | grep -o "${family}_[0-9.]*" | head -n 1 | sed "s/^${family}_//")
    needed=$(printf '%s\n' "$symbols" | grep -o "${family}_[0-9][0-9.]*" |
             sed "s/^${family}_//" | sort -u -V | tail -n 1)
    [ -n "$stated" ] || { echo "README's $target row names no ${family}_ version"; status=1; continue; }
    if [ -z "$needed" ]; then
        echo "$family: no symbol needed (stated $stated)"
    elif [ "$(printf '%s\n%s\n' "$stated" "$needed" | sort -V | tail -n 1)" != "$stated" ]; then
        echo "FAIL: $family: the library needs ${family}_$needed, README states ${family}_$stated for $target:"
        printf '%s\n' "$symbols" | grep -F "${family}_$needed" | sed 's/^/  /'
        status=1
    elif [ "$needed" != "$stated" ]; then
        echo "$family: needs $needed, below the stated $stated (README may be lowered)"
    else
        echo "$family: needs $needed, as stated"
    fi
done
exit "$status"
