#!/bin/sh
# Builds the benchmarks in an optimised build, runs each path beside its floor and prints one
# Markdown table: path, time, floor, ratio; with valgrind the instructions of one run of each
# (callgrind) and their ratio; with strace the system calls of one warm init and of its floor;
# the goal and the floor's definition. README's performance section is this output.
# Where the 32-bit ARM cross build and qemu-user exist, the same table again under emulation,
# with the guest instructions of one run of each side (benchmarks/qemu/, a qemu plugin).
#   sh scripts/bench.sh [--arm] [BENCHMARK ARGUMENTS...]
#   --arm   the 32-bit ARM table alone
# Other arguments are passed to every benchmark program (for example --benchmark_min_time=0.1).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
arm_only=0
for arg; do
    shift
    if [ "$arg" = --arm ]; then arm_only=1; else set -- "$@" "$arg"; fi
done
sh "$top/scripts/setup.sh"
# The counters are optional: installed when missing and we may, skipped otherwise.
sh "$top/scripts/setup.sh" valgrind strace >/dev/null 2>&1 || true

# A shared machine: a few compile jobs at most.
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
build="$top/build-bench"
if [ "$arm_only" -eq 0 ]; then
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSENSOR_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$jobs" >/dev/null
fi
benchdir="$build/benchmarks"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
export SENSOR_WAIT_SCALE=0
PROGRAMS="init set get getall switch heap start"

# Instructions of one run: callgrind collects only inside the named function, which holds
# nothing but the measured call (the system-call marks stand outside it).
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$2" \
        "$1" "$3" 2>&1 >/dev/null | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' | tail -n 1
}

# Guest instructions of one run under qemu-user, counted as callgrind counts on the PC: the
# named function's call, callees included, in the calling thread (benchmarks/qemu/InsnCount.cpp).
guest_instructions() {
    rm -f "$work/counts"
    $runner -plugin "$plugin,out=$work/counts" "$1" "$3" >/dev/null 2>&1 || return 0
    awk -v fn="$2" '$1 == fn { n++; figure = $2 } END { if (n == 1) print figure }' \
        "$work/counts" 2>/dev/null || true
}

# System calls of the calling thread between two marks of one run.
syscalls() {
    strace -f -qq -o "$work/trace" "$1" "$2" >/dev/null 2>&1 || true
    awk -v begin="close(-$3" -v end="close(-$4" '
        index($0, begin) { pid = $1; inside = 1; next }
        inside && $1 == pid && index($0, end) { print n + 0; exit }
        inside && $1 == pid && $0 !~ /resumed>/ { n++ }' "$work/trace"
}

# The goal of a path, by the start of its name.
goal() {
    case "$1" in
        "warm init"*) echo "1.5x" ;;
        setParameters* | getParameter* | getAllParameters*) echo "1.3x" ;;
        "scheme switch"*) echo "2x" ;;
        "heap peak"*) echo "1.2x" ;;
        "4 channels"*) echo "1.2x" ;;
        *) echo "" ;;
    esac
}

# One program's rows: run_program PROG RUNNER [ARGS...]
run_program() {
    prog="$1"; runner="$2"; shift 2
    name=$(basename "$prog")
    $runner "$prog" --benchmark_color=false "$@" 2>"$work/$name.out" >/dev/null || true
    ipath=""; ifloor=""
    if [ "$name" != bench_heap ] && [ "$name" != bench_start ]; then
        if [ -z "$runner" ] && command -v valgrind >/dev/null 2>&1; then
            ipath=$(instructions "$prog" sensor_bench_measured --once=path)
            ifloor=$(instructions "$prog" sensor_bench_floor --once=floor)
        elif [ -n "$runner" ] && [ -n "$plugin" ]; then
            ipath=$(guest_instructions "$prog" sensor_bench_measured --once=path)
            ifloor=$(guest_instructions "$prog" sensor_bench_floor --once=floor)
        fi
    fi
    grep '^RESULT' "$work/$name.out" | sed 's/^RESULT //' | while IFS= read -r line; do
        figures="${line%% | *}"; definition="${line#* | }"
        [ "$definition" = "$line" ] && definition=""
        awk -v line="$figures" -v ipath="$ipath" -v ifloor="$ifloor" -v def="$definition" \
            -v goal="$(goal "$figures")" 'BEGIN {
            n = split(line, f, " ")
            path = ""; time = ""; floor = ""; ratio = ""
            for (i = 1; i <= n; i++) {
                if (f[i] ~ /^(time|bytes)=/) time = substr(f[i], index(f[i], "=") + 1)
                else if (f[i] ~ /^(floor|data)=/) floor = substr(f[i], index(f[i], "=") + 1)
                else if (f[i] ~ /^ratio=/) ratio = substr(f[i], 7) "x"
                else path = path (path == "" ? "" : " ") f[i]
            }
            iratio = ""
            if (ipath != "" && ifloor > 0) iratio = sprintf("%.2fx", ipath / ifloor)
            printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", path, time, floor, ratio,
                ipath, ifloor, iratio, goal, def
        }'
    done
    # References explain a ratio (what a part of the path costs by itself): a time, or bytes.
    grep '^REFERENCE' "$work/$name.out" | sed 's/^REFERENCE //' | while IFS= read -r line; do
        label="${line% *}"; figure="${line##* }"
        printf '| %s | %s | | | | | | | |\n' "$label" "${figure#*=}"
    done
}

# Runs every program and prints the table in the order the programs come; warm init at 1, 4
# and 16 schemes, with the system calls of each.
# run_table BENCH_DIR RUNNER (RUNNER: empty, or an emulator the programs run under)
run_table() {
    dir="$1"; runner="$2"; shift 2
    echo "| path | time | floor | ratio | instructions | floor | ratio | goal | floor's definition |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for name in $PROGRAMS; do
        prog="$dir/bench_$name"
        [ -x "$prog" ] || continue
        if [ "$name" = init ]; then
            for schemes in 1 4 16; do
                export SENSOR_BENCH_SCHEMES="$schemes"
                run_program "$prog" "$runner" "$@"
                if [ -z "$runner" ] && command -v strace >/dev/null 2>&1; then
                    spath=$(syscalls "$prog" --once=path 1001 1002)
                    sfloor=$(syscalls "$prog" --once=floor 1003 1004)
                    if [ -n "$spath" ] && [ -n "$sfloor" ] && [ "$sfloor" -gt 0 ]; then
                        printf '| system calls of a warm init, schemes=%s | %s | %s | %s | | | | 1.5x | the floor'"'"'s own calls, counted alike |\n' \
                            "$schemes" "$spath" "$sfloor" \
                            "$(awk -v a="$spath" -v b="$sfloor" 'BEGIN { printf "%.2fx", a / b }')"
                    fi
                fi
            done
            unset SENSOR_BENCH_SCHEMES
        else
            run_program "$prog" "$runner" "$@"
        fi
    done
}

plugin=""
if [ "$arm_only" -eq 0 ]; then
    echo "x86-64: times per run (medians when repeated), heap in bytes, instructions of one run (for"
    echo "the switch, of the largest table)."
    echo
    run_table "$benchdir" "" "$@"
fi

# The same programs cross-built for the camera's 32-bit ARM and run under qemu-user, where the
# cross build exists. Emulated time follows the ARM instructions executed, so its ratios stand
# for the instruction ratios there.
toolchain="$top/cmake/toolchain-armhf.cmake"
if [ -f "$toolchain" ] && command -v qemu-arm >/dev/null 2>&1; then
    sh "$top/scripts/setup.sh" libbenchmark-dev:armhf libtinyxml-dev:armhf >/dev/null 2>&1 || true
    armbuild="$top/build-bench-arm"
    if cmake -S "$top" -B "$armbuild" -DCMAKE_BUILD_TYPE=Release -DSENSOR_BUILD_TESTS=OFF \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null 2>&1 &&
        cmake --build "$armbuild" -j "$jobs" >/dev/null 2>&1 &&
        [ -x "$armbuild/benchmarks/bench_init" ]; then
        # The guest instruction counter, built and checked on code of known counts first.
        if note=$(sh "$top/benchmarks/qemu/check.sh" "$armbuild/qemu"); then
            plugin="$armbuild/qemu/libsensor_insn_count.so"
        fi
        [ "$arm_only" -eq 1 ] || echo
        if [ -n "$plugin" ]; then
            echo "32-bit ARM under qemu-user: emulated times, whose ratios follow the ARM instructions, and"
            echo "guest instructions of one run (for the switch, of the largest table)."
        else
            echo "== 32-bit ARM: no guest instruction counts ($note) =="
            echo
            echo "32-bit ARM under qemu-user: emulated times, whose ratios follow the ARM instructions."
        fi
        echo
        export QEMU_LD_PREFIX=/
        run_table "$armbuild/benchmarks" "qemu-arm -L /" "$@"
    else
        echo
        echo "== 32-bit ARM: the cross build of the benchmarks failed (see cmake --build $armbuild) =="
    fi
else
    echo
    echo "== 32-bit ARM: no cross build here (cmake/toolchain-armhf.cmake and qemu-arm needed) =="
fi
