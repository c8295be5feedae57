#!/usr/bin/env bash
# Builds the fuzz targets of the core's parsers with clang (libFuzzer, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for a while,
# starting from its seeds in fuzz/corpus/<name>/. A failure stops the script;
# the input that caused it is left in build-fuzz/artifacts/.
#
#   scripts/fuzz.sh                  every target for 30 seconds (CI)
#   scripts/fuzz.sh 3600 inifile     one target for an hour
#
# What a run finds beyond the seeds is kept in build-fuzz/corpus/<name>/ and
# used again by the next run; the seeds in the repository are left alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
"$root/scripts/setup.sh"

build=$root/build-fuzz
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DHARVELO_CORE_ONLY=ON -DHARVELO_FUZZ=ON -DHARVELO_BUILD_TESTS=OFF -DHARVELO_BUILD_BENCH=OFF \
    "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in "$root"/fuzz/fuzz_*.cpp; do
        name=$(basename "$source" .cpp)
        targets+=("${name#fuzz_}")
    done
fi

# The targets write their files in a temporary folder; whole-file writes
# sync to disk, which costs nothing on a memory file system.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts"
for name in "${targets[@]}"; do
    corpus=$build/corpus/$name
    mkdir -p "$corpus"
    rm -f "$build/artifacts/$name-"*
    # Inputs long enough for every rule: the page text's lines are cut at
    # 4096 bytes, so its targets need longer pages (UTF-16 text takes two
    # bytes a character).
    case $name in
        pagetext) max_len=12288 ;;
        enginetext) max_len=20480 ;;
        *) max_len=4096 ;;
    esac
    echo "== fuzz_$name: $seconds s, inputs up to $max_len bytes"
    # The fuzzer's progress lines are left out of the log; its status is kept.
    set +e
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
        "$corpus" "$root/fuzz/corpus/$name" 2>&1 | grep -vE '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)'
    status=${PIPESTATUS[0]}
    set -e
    if [ "$status" -ne 0 ]; then
        echo "fuzz_$name failed (status $status); the input is in $build/artifacts/" >&2
        exit 1
    fi
done
