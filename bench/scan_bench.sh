#!/bin/bash
# Reproduce (from the repository root):
#   cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARVELO_CORE_ONLY=ON
#   cmake --build build -j2 --target harvelo-cli scan_bench
#   bench/scan_bench.sh build          # optional: MiB of text (default 100), rounds (default 5)
#
# Writes two corpora of result-page-like GBK text, one dense with numbers and
# one sparse, and times on each, in the same run: LC_ALL=C grep -oE
# '1[345678][0-9]{9}' (grep's fastest mode on bytes) and harvelo-cli extract
# with repeats suppressed and with --keep-duplicates (end to end: read, scan,
# print). The contenders take turns, round after round, so that a busy
# machine slows them alike; each one's best and median wall time, its CPU
# time (user + system, median) and its peak memory (largest resident set)
# are printed, and the ratios to grep (grep's time / the contender's: above
# 1 is faster). Then the scan alone in process and the cost of one page with
# 0 and 1,000,000 remembered numbers.
set -euo pipefail

build=${1:-build}
mib=${2:-100}
rounds=${3:-5}
cli=$build/bin/harvelo-cli
bench=$build/bin/scan_bench
for program in "$cli" "$bench" /usr/bin/time; do
    [[ -x $program ]] || { echo "missing $program: build it first (see the top of $0)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

names=("grep -oE '1[345678][0-9]{9}'" "harvelo-cli extract" "harvelo-cli extract --keep-duplicates")
run_contender() { # index file
    case $1 in
    0) LC_ALL=C grep -oE '1[345678][0-9]{9}' "$2" ;;
    1) "$cli" extract "$2" ;;
    2) "$cli" extract --keep-duplicates "$2" ;;
    esac
}
export -f run_contender
export cli

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
best() { sort -g | head -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for corpus in dense sparse; do
    text=$work/$corpus.txt
    "$bench" generate "$text" "$mib" "$corpus" > /dev/null
    bytes=$(stat -c %s "$text")
    cat "$text" > /dev/null # into the page cache, so every contender reads from memory
    for i in 0 1 2; do : > "$work/wall$i"; : > "$work/cpu$i"; : > "$work/rss$i"; done
    for ((round = 0; round < rounds; round++)); do
        for i in 0 1 2; do
            # Output goes to a file for every contender: grep stops at the
            # first match when it writes to /dev/null.
            start=$(date +%s%N)
            /usr/bin/time -f '%U %S %M' -o "$work/time.txt" bash -c 'run_contender "$0" "$1"' "$i" "$text" \
                > "$work/out$i.txt"
            end=$(date +%s%N)
            awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }' >> "$work/wall$i"
            awk '{ printf "%.2f\n", $1 + $2 }' "$work/time.txt" >> "$work/cpu$i"
            awk '{ print $3 }' "$work/time.txt" >> "$work/rss$i"
        done
    done

    echo
    printf '%s corpus: %.1f MB, %d rounds\n' "$corpus" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$rounds"
    printf '  %-40s %9s %9s %9s %9s %9s %18s\n' "" "best s" "median s" "CPU s" "peak MiB" "lines" "ratio best/median"
    for i in 0 1 2; do
        b=$(best < "$work/wall$i")
        m=$(median < "$work/wall$i")
        c=$(median < "$work/cpu$i")
        r=$(sort -n "$work/rss$i" | tail -1)
        eval "best$i=$b median$i=$m cpu$i=$c"
        ratios=""
        if ((i > 0)); then
            ratios="$(ratio "$best0" "$b") / $(ratio "$median0" "$m")"
        fi
        printf '  %-40s %9s %9s %9s %9.1f %9s %18s\n' "${names[$i]}" "$b" "$m" "$c" \
            "$(awk -v k="$r" 'BEGIN { print k / 1024 }')" "$(wc -l < "$work/out$i.txt")" "$ratios"
    done
    printf '  ratio to grep, extract:                   %s (best), %s (median), %s (CPU time); target >= 1.0\n' \
        "$(ratio "$best0" "$best1")" "$(ratio "$median0" "$median1")" "$(ratio "$cpu0" "$cpu1")"
    printf '  ratio to grep, extract --keep-duplicates: %s (best), %s (median), %s (CPU time); target >= 2.0\n' \
        "$(ratio "$best0" "$best2")" "$(ratio "$median0" "$median2")" "$(ratio "$cpu0" "$cpu2")"
done

echo
"$bench" throughput "$work/dense.txt"
echo
"$bench" page
