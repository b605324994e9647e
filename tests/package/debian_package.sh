#!/usr/bin/env bash
# Builds the Debian package from a Release tree of the program alone, checks what it
# holds, installs it with apt-get, starts the installed program as an ordinary user
# (installed_window.sh) and removes the package again.
# Usage: tests/package/debian_package.sh [BUILD_DIR]   (run as root or with sudo)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build-deb}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

appstreamcli validate --no-net packaging/linux/org.tovalune.Tovalune.metainfo.xml
desktop-file-validate packaging/linux/org.tovalune.Tovalune.desktop

scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DTOVALUNE_BUILD_TESTS=OFF
rm -f "$build"/tovalune_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/tovalune_*_amd64.deb)
deb="$PWD/${debs[0]}"
echo "package: ${deb##*/}"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/tovalune ./usr/share/tovalune/wubi86.txt ./usr/share/tovalune/3232.ico \
    ./usr/share/applications/org.tovalune.Tovalune.desktop \
    ./usr/share/metainfo/org.tovalune.Tovalune.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/tovalune.png \
    ./usr/share/icons/hicolor/scalable/apps/tovalune.svg ./usr/share/doc/tovalune/copyright; do
    grep -q " $path\$" <<<"$contents" || { echo "the package lacks $path" >&2; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
# qt6-translations-l10n: Qt's own dialogs and buttons in Chinese.
for library in libqt6widgets6 libqt6core6 libc6 qt6-qpa-plugins qt6-translations-l10n; do
    grep -q "$library" <<<"$depends" || { echo "Depends lacks $library" >&2; exit 1; }
done
dpkg-deb -I "$deb" copyright >/dev/null 2>&1 || true
# grep reads to the end: one that stopped at the first match would break the pipe under
# dpkg-deb, and pipefail would take that for a missing notice.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tovalune/copyright |
    grep '^License: LGPL-3' >/dev/null || { echo "copyright lacks the LGPL-3.0 notice" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --reinstall "$deb" >/dev/null
trap '$sudo apt-get -o DPkg::Lock::Timeout=600 remove -y -qq tovalune >/dev/null' EXIT

# An ordinary user: the program folder and /usr/share/tovalune cannot be written, and
# the per-user configuration folder does not exist yet.
work=$(mktemp -d)
cp tests/package/installed_window.sh "$work/"
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$work"
    runuser -u nobody -- env -u USERPROFILE -u XDG_CONFIG_HOME HOME="$work/home" \
        xvfb-run -a bash "$work/installed_window.sh" "$work"
else
    env -u USERPROFILE -u XDG_CONFIG_HOME HOME="$work/home" \
        xvfb-run -a bash "$work/installed_window.sh" "$work"
fi
rm -rf "$work"

trap - EXIT
$sudo apt-get -o DPkg::Lock::Timeout=600 remove -y -qq tovalune >/dev/null
! dpkg-query -W -f='${Status}' tovalune 2>/dev/null | grep -q "install ok installed" ||
    { echo "tovalune is still installed" >&2; exit 1; }
[ ! -e /usr/bin/tovalune ] || { echo "/usr/bin/tovalune is left behind" >&2; exit 1; }
echo "the Debian package installs, runs and is removed"
