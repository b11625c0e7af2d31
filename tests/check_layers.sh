#!/bin/sh
# Fails when the code's layers stop pointing one way: a file that includes a folder its layer
# may not see, a quoted include not written from the repository root, or a member of
# ISensorController defined outside controller/.
#
# The library's layers, lowest first: interfaces <- diag <- storage <- config <- controller;
# onvif/, the optional ONVIF mapping, sits on the library alone; tools/ sits on the library, on
# onvif/ and on the PC stand-ins. host/ and sim/ stand in for the platform
# beside the library: they see interfaces/ and themselves, never the library. tests/, fuzz/,
# benchmarks/ and examples/ sit on top and may include any folder.
top="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$top" || exit 1
status=0

# Every C++ source and header of the tree, build directories left out.
sources=$(find . \( -name 'build*' -o -name '.git' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) -print | sort)

# The folders a layer may include besides its own.
below() {
    case "$1" in
    interfaces) echo "" ;;
    diag) echo "interfaces" ;;
    storage) echo "interfaces diag" ;;
    config) echo "interfaces diag storage" ;;
    controller) echo "interfaces diag storage config" ;;
    onvif) echo "interfaces diag storage config controller" ;;
    tools) echo "interfaces diag storage config controller onvif host sim" ;;
    host | sim) echo "interfaces" ;;
    esac
}

upward=$(for dir in interfaces diag storage config controller onvif tools host sim; do
    [ -d "$dir" ] || continue
    files=$(find "$dir" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \))
    [ -n "$files" ] || continue
    allowed=$(below "$dir")
    grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^/">]+/' $files /dev/null |
        while IFS= read -r line; do
            name=$(printf '%s\n' "$line" |
                sed -E 's/.*#[[:space:]]*include[[:space:]]*[<"]([^">]*)[">].*/\1/')
            folder=${name%%/*}
            # A system header such as <sys/stat.h> names no folder of the tree.
            [ -d "$top/$folder" ] || continue
            [ "$folder" = "$dir" ] && continue
            case " $allowed " in *" $folder "*) continue ;; esac
            printf '%s   [%s/ may include: %s]\n' "$line" "$dir" "${allowed:-nothing else}"
        done
done)
if [ -n "$upward" ]; then
    echo "include against the layers:"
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
