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
    echo "or take a screenshot of the virtual display while Harvelo runs on it:"
    echo "    $root/scripts/with-display.sh sh -c '$root/build/bin/harvelo & sleep 10; import -window root shot.png; wait'"
    exec "$root/scripts/with-display.sh" -s "-screen 0 1024x768x24" "$root/build/bin/harvelo"
fi
exec "$root/build/bin/harvelo"
