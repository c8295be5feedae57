#!/usr/bin/env bash
# Sets up, builds and runs every test. Window and browser tests run on a
# virtual display of their own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# Keep the browser off the (possibly closed) network: tests talk to their own
# servers on 127.0.0.1 only.
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --disable-component-update --no-first-run"
export QT_QPA_PLATFORM=xcb

cd "$root/build"
"$root/scripts/with-display.sh" -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600 "$@"
