#!/bin/sh
# Fails when the library's layers stop pointing one way: a file of storage/, config/ or diag/
# that includes a controller/ header, a quoted include not written from the repository root,
# or a member of ISensorController defined outside controller/.
top="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$top" || exit 1
status=0

# Every C++ source and header of the tree, build directories left out.
sources=$(find . \( -name 'build*' -o -name '.git' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) -print | sort)

# The lower layers see nothing of the controller.
upward=$(for dir in storage config diag; do
    [ -d "$dir" ] && grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]controller/' \
        $(find "$dir" -type f \( -name '*.cpp' -o -name '*.h' \)) /dev/null
done)
if [ -n "$upward" ]; then
    echo "lower layer includes the controller:"
    printf '%s\n' "$upward"
    status=1
fi

# Quoted includes name their folder from the root: "storage/SensorFile.h", never "SensorFile.h".
unrooted=$(for file in $sources; do
    grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" /dev/null |
        while IFS= read -r line; do
            name=$(printf '%s\n' "$line" | sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/')
            folder=${name%%/*}
            if [ "$folder" = "$name" ] || [ ! -d "$top/$folder" ] || [ "$folder" = "." ] ||
                [ "$folder" = ".." ]; then
                printf '%s\n' "$line"
            fi
        done
done)
if [ -n "$unrooted" ]; then
    echo "include not written from the repository root:"
    printf '%s\n' "$unrooted"
    status=1
fi

# Members of the class are defined in controller/ alone: a definition starts a line.
outside=$(for file in $sources; do
    case "$file" in ./controller/*) continue ;; esac
    grep -nE '^[^[:space:]/#*].*ISensorController::~?[A-Za-z_]' "$file" /dev/null
done)
if [ -n "$outside" ]; then
    echo "ISensorController member defined outside controller/:"
    printf '%s\n' "$outside"
    status=1
fi

[ "$status" -eq 0 ] && echo "layers point one way, includes are written from the root"
exit "$status"
