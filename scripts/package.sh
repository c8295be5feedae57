#!/usr/bin/env bash
# Makes the Debian package (harvelo_2.9_amd64.deb) in the repository root.
# Install it with:  apt install ./harvelo_2.9_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HARVELO_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
rm -rf "$build/cpack"
# dpkg-shlibdeps works out the package's library dependencies from the binaries.
cpack --config "$build/CPackConfig.cmake" -B "$build/cpack" >/dev/null
deb=$(find "$build/cpack" -maxdepth 1 -name 'harvelo_*.deb' -print -quit)
if [ -z "$deb" ]; then
    echo "cpack made no package" >&2
    exit 1
fi
cp "$deb" "$root/"
echo "$root/$(basename "$deb")"
