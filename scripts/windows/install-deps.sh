#!/usr/bin/env bash
# Installs the Debian 12 packages of the Windows cross build (mingw-w64 with POSIX
# threads, Wine, the Qt source package's tools) and the deb-src entry that
# `apt-get source qt6-base` needs. Safe to run again.
set -euo pipefail
"$(dirname "$0")/../install-deps.sh"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

sources=/etc/apt/sources.list.d/tovalune-deb-src.sources
updated=0
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
    ! grep -qs '^deb-src .*bookworm .*main' /etc/apt/sources.list; then
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' \
        'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
        $sudo tee "$sources" >/dev/null
    $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
    updated=1
fi

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
    wine64 wine dpkg-dev zip unzip locales
    xvfb xauth xdotool googletest nlohmann-json3-dev
    fonts-noto-cjk fonts-dejavu-core
)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    ((updated)) || $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
    $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Wine check runs in a Chinese locale (code page 936); without the locale Wine
# cannot read the UTF-8 file names of the Unix side.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    $sudo localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
