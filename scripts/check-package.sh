#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh made: the desktop entry
# and the AppStream metainfo, lintian, the files it holds, and the unpacked program saving its settings
# in the user's configuration folder because its own folder is closed.
#   scripts/check-package.sh [harvelo_2.9_amd64.deb]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HARVELO_BUILD_DIR:-$root/build}
deb=$(realpath "${1:-$(ls "$root"/harvelo_*_amd64.deb | head -n 1)}")
"$root/scripts/setup.sh"

echo "== desktop-file-validate"
desktop-file-validate "$root/resources/package/harvelo.desktop"

echo "== appstreamcli validate"
# --no-net: the screenshots are named by their addresses on the maker's site,
# which the validator would otherwise try to fetch; CI has no network.
appstreamcli validate --pedantic --no-net "$root/resources/package/com.example.harvelo.metainfo.xml"

echo "== lintian $(basename "$deb")"
# Errors fail the check; the warnings left are listed in the README.
lintian --display-info --fail-on error --tag-display-limit 0 "$deb"

echo "== contents"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
# The program's folder must be reachable by the unprivileged user the
# end-to-end test runs it as.
chmod 755 "$unpacked"
expected=(
    usr/bin/harvelo
    usr/bin/harvelo-cli
    usr/share/applications/harvelo.desktop
    usr/share/metainfo/com.example.harvelo.metainfo.xml
    usr/share/icons/hicolor/16x16/apps/harvelo.png
    usr/share/icons/hicolor/32x32/apps/harvelo.png
    usr/share/icons/hicolor/48x48/apps/harvelo.png
    usr/share/icons/hicolor/256x256/apps/harvelo.png
    usr/share/man/man1/harvelo.1.gz
    usr/share/man/man1/harvelo-cli.1.gz
    usr/share/doc/harvelo/README.md
    usr/share/doc/harvelo/copyright
    usr/share/doc/harvelo/changelog.gz
    usr/share/doc/harvelo/使用说明.md
    usr/share/doc/harvelo/images/main-window.png
)
status=0
for f in "${expected[@]}"; do
    if [ ! -s "$unpacked/$f" ]; then
        echo "missing from the package: $f" >&2
        status=1
    fi
done
for f in usr/bin/harvelo usr/bin/harvelo-cli; do
    [ -x "$unpacked/$f" ] || { echo "not executable: $f" >&2; status=1; }
done
# A PNG's width and height are the 32-bit numbers at bytes 16 and 20.
size=$(od -An -j16 -N8 -tx1 "$unpacked/usr/share/icons/hicolor/256x256/apps/harvelo.png" | tr -d ' \n')
[ "$size" = 0000010000000100 ] || { echo "the large icon is not 256 x 256 pixels ($size)" >&2; status=1; }
depends=$(dpkg-deb -f "$deb" Depends)
for d in libc6 libqt6webenginewidgets6 libphonenumber8 libgeocoding8 libxlsxwriter4 fonts-noto-cjk qt6-translations-l10n; do
    case "$depends" in
        *"$d"*) ;;
        *) echo "Depends lacks $d: $depends" >&2; status=1 ;;
    esac
done
# The command-line tool runs from the package.
printf '13900000001\r\n' > "$unpacked/numbers.txt"
out=$("$unpacked/usr/bin/harvelo-cli" extract "$unpacked/numbers.txt")
[ "$out" = 13900000001 ] || { echo "harvelo-cli from the package printed: $out" >&2; status=1; }
# ... and finds the number's home with the geocoder's data it depends on
# (新疆乌鲁木齐市 in GBK).
out=$("$unpacked/usr/bin/harvelo-cli" extract --where "$unpacked/numbers.txt" | od -An -tx1 | tr -d ' \n')
[ "$out" = "$(printf '13900000001\t\xd0\xc2\xbd\xae\xce\xda\xc2\xb3\xc4\xbe\xc6\xeb\xca\xd0\n' | od -An -tx1 | tr -d ' \n')" ] ||
    { echo "harvelo-cli extract --where from the package printed: $out" >&2; status=1; }
# ... and recognises a number in groups with the mobile ranges' module.
printf '139-0000-0001\r\n' > "$unpacked/grouped.txt"
out=$("$unpacked/usr/bin/harvelo-cli" extract --complete "$unpacked/grouped.txt")
[ "$out" = 13900000001 ] || { echo "harvelo-cli extract --complete from the package printed: $out" >&2; status=1; }
[ "$status" -eq 0 ] || exit "$status"
echo "all ${#expected[@]} files present; Depends: $depends"

echo "== the unpacked program, its folder closed"
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --disable-component-update --no-first-run"
export QT_QPA_PLATFORM=xcb
HARVELO_INSTALLED_PROGRAM="$unpacked/usr/bin/harvelo" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/e2e_tst_installedprogram"
