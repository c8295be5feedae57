#!/bin/bash
# Reproduce (from the repository root):
#   cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARVELO_CORE_ONLY=ON
#   cmake --build build -j2 --target harvelo-cli merge_bench
#   bench/merge_bench.sh build        # optional: number lines (default 10000000), mixed lines (1000000)
#
# Writes 10,000,000 eleven-digit numbers with repeats in 4 files (124 MiB) and
# 1,000,000 mixed GBK lines in 2 files, then on the same files, in the same run:
#   numbers: harvelo-cli merge  against  LC_ALL=C sort -u
#   mixed:   harvelo-cli merge  against  sort -f -u   under a UTF-8 locale
# printing wall time and peak resident memory (GNU time) of each, and the ratios.
set -euo pipefail

build=${1:-build}
numbers=${2:-10000000}
mixed=${3:-1000000}
cli=$build/bin/harvelo-cli
gen=$build/bin/merge_bench
for program in "$cli" "$gen"; do
    [[ -x $program ]] || { echo "missing $program: build it first (see the top of $0)" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$gen" numbers "$work" "$numbers"
"$gen" mixed "$work" "$mixed"
cat "$work"/*.txt > /dev/null # into the page cache, so every contender reads from memory

# Runs a command with its output in a file; prints "wall-seconds peak-KiB
# cpu-seconds" (user + system: sort works on both cores).
measure() {
    /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" > /dev/null
    awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { # name seconds kib cpu-seconds lines
    printf '%-42s %7.2f s wall %7.2f s cpu %8.1f MiB %9s lines\n' "$1" "$2" "$4" \
        "$(awk -v k="$3" 'BEGIN { print k / 1024 }')" "$5"
}
# CR LF lines; sort keeps the CR as part of each line, which changes nothing
# in the order of these files.
lines() { wc -l < "$1" | tr -d ' '; }

bytes=$(cat "$work"/numbers*.txt | wc -c)
printf '\nnumbers: %s lines, %.1f MiB in 4 files\n' "$numbers" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')"
read -r t_sort m_sort c_sort < <(measure env LC_ALL=C sort -u -o "$work/sorted.txt" "$work"/numbers*.txt)
read -r t_cli m_cli c_cli < <(measure env LC_ALL=C "$cli" merge -o "$work/merged.txt" "$work"/numbers*.txt)
row "LC_ALL=C sort -u" "$t_sort" "$m_sort" "$c_sort" "$(lines "$work/sorted.txt")"
row "harvelo-cli merge" "$t_cli" "$m_cli" "$c_cli" "$(lines "$work/merged.txt")"
cmp -s "$work/sorted.txt" "$work/merged.txt" && same=yes || same=no
echo "same bytes as sort -u: $same"
echo "ratios harvelo / sort: wall $(ratio "$t_cli" "$t_sort")  cpu $(ratio "$c_cli" "$c_sort")  peak memory $(ratio "$m_cli" "$m_sort")"

# A UTF-8 locale the C library has, for sort's case folding and collation.
utf8=$(locale -a 2>/dev/null | grep -iE '^(zh_CN|en_US)\.utf-?8$' | head -1 || true)
[[ -n $utf8 ]] || utf8=C.UTF-8
bytes=$(cat "$work"/mixed*.txt | wc -c)
printf '\nmixed: %s lines, %.1f MiB in 2 files, sort under %s\n' "$mixed" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" "$utf8"
read -r t_sort m_sort c_sort < <(measure env LC_ALL="$utf8" sort -f -u -o "$work/sorted.txt" "$work"/mixed*.txt)
row "LC_ALL=$utf8 sort -f -u" "$t_sort" "$m_sort" "$c_sort" "$(lines "$work/sorted.txt")"
for locale in "$utf8" zh_CN.UTF-8; do
    read -r t_cli m_cli c_cli < <(measure env LC_ALL="$locale" "$cli" merge -o "$work/merged.txt" "$work"/mixed*.txt)
    row "LC_ALL=$locale harvelo-cli merge" "$t_cli" "$m_cli" "$c_cli" "$(lines "$work/merged.txt")"
    echo "  ratios harvelo / sort: wall $(ratio "$t_cli" "$t_sort")  cpu $(ratio "$c_cli" "$c_sort")  peak memory $(ratio "$m_cli" "$m_sort")"
done
