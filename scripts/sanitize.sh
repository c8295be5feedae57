#!/usr/bin/env bash
# Builds the core and its unit tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=$root/build-sanitize
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DHARVELO_CORE_ONLY=ON -DHARVELO_SANITIZE=ON -DHARVELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The slow tests (a line of 600 MiB) are left to scripts/test.sh: unoptimised
# and instrumented they would take many minutes.
ctest --test-dir "$build" --output-on-failure -L unit -LE slow
