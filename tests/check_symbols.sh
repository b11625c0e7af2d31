#!/bin/sh
# Compares the symbols of the built shared library with a committed list:
#   check_symbols.sh imports NM LIBRARY LIST   every undefined symbol is listed, or belongs to
#                                              the C/C++ runtime or to TinyXML
#   check_symbols.sh exports NM LIBRARY LIST   the defined dynamic symbols are exactly the list
# Names are compared demangled, with std::string and std::vector<T> written short, so that the
# lists read as the headers do and hold for every target.
set -u
mode="$1"; nm="$2"; lib="$3"; list="$4"

normalise() {
    sed -E -e 's/std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >/std::string/g' \
           -e 's/\[abi:cxx11\]//g' \
           -e 's/std::vector<([A-Za-z_:]+), std::allocator<\1 ?> >/std::vector<\1>/g'
}
listed() {
    grep -v -e '^#' -e '^[[:space:]]*$' "$list" | sort -u
}

# The lists hold for the library as it ships. A sanitizer build imports its runtime and exports
# instrumentation data (and type information for its checks): skipped, exit status 77.
if "$nm" -u "$lib" | grep -q -E ' __(asan|tsan|msan|ubsan|sanitizer)_'; then
    echo "instrumented build: the symbol lists apply to the uninstrumented library; skipped"
    exit 77
fi

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
listed >"$tmp/listed"

case "$mode" in
imports)
    "$nm" -u -C "$lib" >"$tmp/raw" || exit 1
    sed -E 's/^[[:space:]]*[A-Za-z] //' "$tmp/raw" | normalise | sort -u >"$tmp/undefined"
    # The runtime carries symbol versions; TinyXML is the library's one dependency; the three
    # weak hooks are the toolchain's own start-up references.
    grep -v -E -e '@(GLIBC|GLIBCXX|CXXABI|GCC)_' \
               -e '^((typeinfo|typeinfo name|vtable) for )?TiXml[A-Za-z]*(::|$)' \
               -e '^(__gmon_start__|_ITM_deregisterTMCloneTable|_ITM_registerTMCloneTable)$' \
        "$tmp/undefined" >"$tmp/platform"
    comm -23 "$tmp/platform" "$tmp/listed" >"$tmp/extra"
    if [ -s "$tmp/extra" ]; then
        echo "the library imports platform symbols that $list does not offer:"
        cat "$tmp/extra"
        exit 1
    fi
    echo "the library imports $(wc -l <"$tmp/platform") platform symbols, all of them listed"
    comm -13 "$tmp/platform" "$tmp/listed" | sed 's/^/listed, not imported: /'
    ;;
exports)
    "$nm" -D -C --defined-only "$lib" >"$tmp/raw" || exit 1
    sed -E 's/^[0-9a-fA-F]+ [A-Za-z] //' "$tmp/raw" | normalise | sort -u >"$tmp/defined"
    comm -23 "$tmp/defined" "$tmp/listed" >"$tmp/extra"
    comm -13 "$tmp/defined" "$tmp/listed" >"$tmp/missing"
    status=0
    if [ -s "$tmp/extra" ]; then
        echo "the library exports symbols that $list does not name:"
        cat "$tmp/extra"
        status=1
    fi
    if [ -s "$tmp/missing" ]; then
        echo "the library does not export symbols that $list names:"
        cat "$tmp/missing"
        status=1
    fi
    [ "$status" -eq 0 ] && echo "the library exports exactly the $(wc -l <"$tmp/listed") listed symbols"
    exit "$status"
    ;;
*)
    echo "usage: $0 imports|exports NM LIBRARY LIST" >&2
    exit 2
    ;;
esac
