#!/usr/bin/env bash
# Installs the Debian 12 packages of the Windows cross build (mingw-w64 with POSIX
# threads, Wine, the Qt source package's tools, NSIS for the setup program, Python for
# reading its Start-menu shortcut in the Wine check) and, when the machine has none, the
# deb-src entries that `apt-get source` needs. Safe to run again.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../install-deps.sh"

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
apt_get=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900)

updated=0
if ! "$here/deb-src-entries.sh" --present; then
    entries="$("$here/deb-src-entries.sh")"
    if [ -z "$entries" ]; then
        echo "No deb entry for this Debian release's own suite was found in /etc/apt;" >&2
        echo "add a deb-src line for its main component and run this again." >&2
        exit 1
    fi
    echo "Adding deb-src entries beside the machine's deb entries:"
    echo "$entries"
    echo "$entries" | "${sudo[@]}" tee /etc/apt/sources.list.d/tovalune-deb-src.sources >/dev/null
    "${apt_get[@]}" update -qq
    updated=1
fi

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
    wine64 wine dpkg-dev zip unzip locales
    xvfb xauth xdotool googletest nlohmann-json3-dev
    fonts-noto-cjk fonts-dejavu-core qt6-translations-l10n
    nsis python3
)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    ((updated)) || "${apt_get[@]}" update -qq
    "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Wine check runs in a Chinese locale (code page 936); without the locale Wine
# cannot read the UTF-8 file names of the Unix side.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    "${sudo[@]}" localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
