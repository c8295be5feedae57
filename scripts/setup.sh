#!/usr/bin/env bash
# Installs the Debian 12 packages Harvelo needs to build, run and test,
# asking apt-get only for what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-webengine-dev libqt6opengl6-dev qt6-translations-l10n
    libjpeg62-turbo-dev libicu-dev libphonenumber-dev
    libxcb1-dev
    xvfb xauth xdotool fonts-noto-cjk
    openbox trayer x11-utils
    clang libclang-rt-14-dev
    dpkg-dev lintian desktop-file-utils appstream
    grep time
    # The workbook 保存 writes.
    libxlsxwriter-dev
    # Tests only: the carrier table's oracle, and a spreadsheet to read
    # back what 保存 writes.
    python3-phonenumbers libreoffice-calc-nogui
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo_cmd=(sudo)
    else
        echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
        echo "Run this script as root, or install them with apt-get." >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
