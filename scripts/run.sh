#!/usr/bin/env bash
# Sets up, builds and starts Harvelo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Harvelo on a virtual display (Xvfb)."
    echo "Nothing will appear on this screen. To see it, run Harvelo where a desktop is running:"
    echo "    $root/build/bin/harvelo"
    echo "or keep a virtual display and take screenshots of it:"
    echo "    Xvfb :99 -screen 0 1024x768x24 & DISPLAY=:99 $root/build/bin/harvelo &"
    echo "    DISPLAY=:99 import -window root shot.png"
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$root/build/bin/harvelo"
fi
exec "$root/build/bin/harvelo"
