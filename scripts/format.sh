#!/bin/sh
# Formats every C++ source of the repository with the root's .clang-format; with --check it
# changes nothing and fails, naming the files, when any is not formatted.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    bad=""
    for f in $files; do
        clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
    done
    if [ -n "$bad" ]; then
        echo "not formatted (run sh scripts/format.sh):"
        printf '  %s\n' $bad
        exit 1
    fi
    echo "all $(echo "$files" | wc -l) sources formatted"
    exit 0
fi
echo "$files" | xargs clang-format -i
