#!/bin/bash
# Reproduce (from the repository root):
#   cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARVELO_CORE_ONLY=ON
#   cmake --build build -j2 --target harvelo-cli scan_bench
#   bench/scan_bench.sh build          # optional second argument: MiB of text (default 64)
#
# Writes result-page-like GBK text, then times on the same file, in the same run:
# harvelo-cli extract (end to end: read, scan, print), the scan alone in process,
# and grep -oE '1[345678][0-9]{9}' (C locale, its fastest mode on bytes); then the
# cost of one page with 0 and with 1,000,000 remembered numbers.
set -euo pipefail

build=${1:-build}
mib=${2:-64}
cli=$build/bin/harvelo-cli
bench=$build/bin/scan_bench
for program in "$cli" "$bench"; do
    [[ -x $program ]] || { echo "missing $program: build it first (see the top of $0)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text=$work/pages.txt
"$bench" generate "$text" "$mib"
bytes=$(stat -c %s "$text")
cat "$text" > /dev/null # into the page cache, so every contender reads from memory

# Best wall time of three runs, in seconds. Output goes to a file for every
# contender: grep stops at the first match when it writes to /dev/null.
best_of_3() {
    local best=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s%N)
        "$@" > "$work/out.txt"
        end=$(date +%s%N)
        local t=$(( end - start ))
        if [[ -z $best || $t -lt $best ]]; then best=$t; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}
mbps() { awk -v b="$bytes" -v s="$1" 'BEGIN { printf "%.0f", b / 1e6 / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

t_grep=$(best_of_3 env LC_ALL=C grep -oE '1[345678][0-9]{9}' "$text")
n_grep=$(wc -l < "$work/out.txt")
t_cli=$(best_of_3 "$cli" extract "$text")
n_cli=$(wc -l < "$work/out.txt")
t_keep=$(best_of_3 "$cli" extract --keep-duplicates "$text")
n_keep=$(wc -l < "$work/out.txt")

echo
printf 'file: %.1f MB\n' "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')"
printf '%-44s %7s s %6s MB/s  %8s lines\n' "grep -oE '1[345678][0-9]{9}'" "$t_grep" "$(mbps "$t_grep")" "$n_grep"
printf '%-44s %7s s %6s MB/s  %8s lines  ratio to grep %s\n' "harvelo-cli extract" "$t_cli" "$(mbps "$t_cli")" \
    "$n_cli" "$(ratio "$(mbps "$t_cli")" "$(mbps "$t_grep")")"
printf '%-44s %7s s %6s MB/s  %8s lines  ratio to grep %s\n' "harvelo-cli extract --keep-duplicates" "$t_keep" \
    "$(mbps "$t_keep")" "$n_keep" "$(ratio "$(mbps "$t_keep")" "$(mbps "$t_grep")")"

# The whole-file read allocates the file's size in fresh memory; where page
# faults are dear (virtual machines) that, not the scan, sets the pace. With
# transparent huge pages for malloc (glibc 2.35 and later) the same run shows it.
if ldd --version 2>/dev/null | head -1 | grep -qE '2\.(3[5-9]|[4-9][0-9])'; then
    t_thp=$(best_of_3 env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$cli" extract "$text")
    printf '%-44s %7s s %6s MB/s            ratio to grep %s\n' "  same, malloc on huge pages" "$t_thp" \
        "$(mbps "$t_thp")" "$(ratio "$(mbps "$t_thp")" "$(mbps "$t_grep")")"
fi

echo
inproc=$("$bench" throughput "$text")
echo "$inproc"
inproc_mbps=$(sed -n 's/.* = \([0-9.]*\) MB\/s.*/\1/p' <<< "$inproc")
echo "in-process scan to grep: $(ratio "$inproc_mbps" "$(mbps "$t_grep")")"

echo
"$bench" page
