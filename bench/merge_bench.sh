#!/bin/bash
# Reproduce (from the repository root):
#   cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARVELO_CORE_ONLY=ON
#   cmake --build build -j2 --target harvelo-cli merge_bench
#   bench/merge_bench.sh build     # optional: rounds (5), number lines (10000000),
#                                  # text lines (5000000), mixed lines (1000000)
#
# Writes, the same bytes on every run, 10,000,000 eleven-digit numbers with
# repeats in 4 files, 5,000,000 text lines (one in five a repeat, half of those
# in other letter case) in 2 files and 1,000,000 mixed lines in 2 files. Then,
# on the same files in the same run, each contender `rounds` times in turn:
#   numbers: harvelo-cli merge  against  LC_ALL=C sort -u
#   text, mixed: harvelo-cli merge (under zh_CN, ICU's collation, and under C)
#                against  sort -f -u  under a UTF-8 locale of the C library
# and prints for each the median wall time, the median CPU time (user +
# system: both programs use both cores) and the median peak resident memory
# (GNU time), and the ratios of the medians, harvelo over sort.
set -euo pipefail

build=${1:-build}
rounds=${2:-5}
numbers=${3:-10000000}
text=${4:-5000000}
mixed=${5:-1000000}
cli=$build/bin/harvelo-cli
gen=$build/bin/merge_bench
for program in "$cli" "$gen"; do
    [[ -x $program ]] || { echo "missing $program: build it first (see the top of $0)" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$gen" numbers "$work" "$numbers"
"$gen" text "$work" "$text"
"$gen" mixed "$work" "$mixed"

# A UTF-8 locale the C library has, for sort's case folding and collation.
utf8=$(locale -a 2>/dev/null | grep -iE '^(zh_CN|en_US)\.utf-?8$' | head -1 || true)
[[ -n $utf8 ]] || utf8=C.UTF-8

# One run: "wall-seconds peak-KiB cpu-seconds".
measure() {
    /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" > /dev/null
    awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
lines() { wc -l < "$1" | tr -d ' '; }

# contest NAME FILES...: the contenders in turn, round after round, then the table.
contest() {
    local name=$1
    shift
    local files=("$@")
    local bytes
    bytes=$(cat "${files[@]}" | wc -c)
    cat "${files[@]}" > /dev/null # into the page cache, so every contender reads from memory
    printf '\n%s: %s lines, %.1f MiB in %d files, %d rounds\n' "$name" "$(cat "${files[@]}" | wc -l)" \
        "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" "${#files[@]}" "$rounds"
    local -a labels commands
    if [[ $name == numbers ]]; then
        labels=("LC_ALL=C sort -u" "LC_ALL=C harvelo-cli merge")
        commands=("env LC_ALL=C sort -u -o $work/out0.txt" "env LC_ALL=C $cli merge -o $work/out1.txt")
    else
        labels=("LC_ALL=$utf8 sort -f -u" "LC_ALL=zh_CN.UTF-8 harvelo-cli merge" "LC_ALL=C harvelo-cli merge")
        commands=("env LC_ALL=$utf8 sort -f -u -o $work/out0.txt" "env LC_ALL=zh_CN.UTF-8 $cli merge -o $work/out1.txt"
                  "env LC_ALL=C $cli merge -o $work/out2.txt")
    fi
    local i r
    for ((i = 0; i < ${#commands[@]}; i++)); do : > "$work/runs$i"; done
    for ((r = 0; r < rounds; r++)); do
        for ((i = 0; i < ${#commands[@]}; i++)); do
            # shellcheck disable=SC2086
            measure ${commands[$i]} "${files[@]}" >> "$work/runs$i"
        done
    done
    local t m c t0 m0 c0
    for ((i = 0; i < ${#commands[@]}; i++)); do
        t=$(awk '{ print $1 }' "$work/runs$i" | median)
        m=$(awk '{ print $2 }' "$work/runs$i" | median)
        c=$(awk '{ print $3 }' "$work/runs$i" | median)
        if ((i == 0)); then t0=$t; m0=$m; c0=$c; fi
        printf '%-40s %7.2f s wall %7.2f s cpu %8.1f MiB %9s lines' "${labels[$i]}" "$t" "$c" \
            "$(awk -v k="$m" 'BEGIN { print k / 1024 }')" "$(lines "$work/out$i.txt")"
        if ((i > 0)); then
            printf '   ratio to sort: wall %s cpu %s memory %s' "$(ratio "$t" "$t0")" "$(ratio "$c" "$c0")" "$(ratio "$m" "$m0")"
        fi
        printf '\n'
    done
    if [[ $name == numbers ]]; then
        cmp -s "$work/out0.txt" "$work/out1.txt" && echo "same bytes as sort -u: yes" || echo "same bytes as sort -u: no"
    fi
}

contest numbers "$work"/numbers*.txt
contest text "$work"/text*.txt
contest mixed "$work"/mixed*.txt
