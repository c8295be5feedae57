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

# The tests run as on a machine nobody has used yet: a home and XDG folders
# of their own, made fresh and empty for this run and removed after it, so
# that nothing a developer's desktop or an earlier run left there (a file
# dialog's state, a settings file) decides how a test goes.
fresh_home=$(mktemp -d)
trap 'rm -rf -- "$fresh_home"' EXIT
mkdir -m 700 "$fresh_home/config" "$fresh_home/data" "$fresh_home/cache"
export HOME=$fresh_home
export XDG_CONFIG_HOME=$fresh_home/config
export XDG_DATA_HOME=$fresh_home/data
export XDG_CACHE_HOME=$fresh_home/cache

cd "$root/build"
"$root/scripts/with-display.sh" -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600 "$@"
