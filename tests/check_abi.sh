#!/bin/sh
# Guards the ABI that a host compiled against 1.0.0 relies on with every 1.x: compares the
# built libraries with the committed baseline in abi/ (abidw, abidiff of abigail-tools) and
# fails on any change of what the ABI promise covers:
#   - libsensorparam: its exported functions and variables and every type they reach that a
#     public header defines (ISensorController's layout, private members included: the host
#     allocates it);
#   - the PC host framework: the layout of every host service class the library constructs.
# Types that only the library's own sources define are left out: they are no part of the
# promise. New exported symbols are compatible and pass.
#   check_abi.sh SOURCE_DIR TARGET LIBSENSORPARAM LIBSENSORHOST      compare
#   SENSOR_ABI_UPDATE=1 check_abi.sh ...                             write the baseline anew
# TARGET is x86_64 or armhf. Exit status 77 (skipped) without abigail-tools or on an
# instrumented build.
set -u
src="$1"; target="$2"; library="$3"; host="$4"

if ! command -v abidw >/dev/null || ! command -v abidiff >/dev/null; then
    echo "abidw/abidiff not found (Debian: abigail-tools); skipped"
    exit 77
fi
if nm -u "$library" 2>/dev/null | grep -q -E ' __(asan|tsan|msan|ubsan|sanitizer)_'; then
    echo "instrumented build: the baseline is that of the library as it ships; skipped"
    exit 77
fi

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

# The public headers, by name: those the library component installs.
public=$(awk '/^sensor_install_headers\(sensorparam$/ { on = 1; next }
               on { for (i = 1; i <= NF; i++) if ($i ~ /\.h\)?$/) { sub(/\)$/, "", $i); print $i } }
               on && /\)/ { on = 0 }' "$src/cmake/SensorPackage.cmake" |
         sed 's|.*/||' | sort -u | tr '\n' ',' | sed 's/,$//; s/,/, /g')
[ -n "$public" ] || { echo "no public headers found in cmake/SensorPackage.cmake"; exit 1; }
cat >"$tmp/public.suppr" <<SUPPR
[suppress_type]
  source_location_not_in = $public
SUPPR

status=0
for pair in "sensorparam:$library" "sensorhost:$host"; do
    name=${pair%%:*}; elf=${pair#*:}
    # Kept compressed: the whole representation (about 2 MB of XML), the filter applies when
    # comparing, so that the baseline need not change when the filter does.
    baseline="$src/abi/$name-$target.abi.xz"
    abidw --short-locs --no-comp-dir-path --no-corpus-path --drop-undefined-syms "$elf" \
        >"$tmp/$name.abi" || { echo "abidw failed on $elf"; exit 1; }
    if [ "${SENSOR_ABI_UPDATE:-0}" = 1 ]; then
        xz -9 -c "$tmp/$name.abi" >"$baseline"
        echo "wrote $baseline"
        continue
    fi
    [ -f "$baseline" ] || { echo "no baseline $baseline"; status=1; continue; }
    xz -d -c "$baseline" >"$tmp/$name.baseline.abi" || { echo "cannot read $baseline"; exit 1; }
    abidiff --no-added-syms --suppressions "$tmp/public.suppr" "$tmp/$name.baseline.abi" "$tmp/$name.abi" \
        >"$tmp/$name.diff"
    rc=$?
    if [ "$rc" -ne 0 ]; then
        echo "FAIL: $name ($target) changed its ABI against $baseline (abidiff status $rc):"
        cat "$tmp/$name.diff"
        status=1
    else
        echo "$name ($target): ABI as in $baseline"
    fi
done
exit "$status"
