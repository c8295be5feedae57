#!/usr/bin/env bash
# Configures and builds Harvelo into build/ (executables in build/bin/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HARVELO_BUILD_DIR:-$root/build}
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
