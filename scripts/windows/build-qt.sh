#!/usr/bin/env bash
# Builds Qt 6 Base for 64-bit Windows (mingw-w64, POSIX threads) from Debian's own
# source package, the same version as the Linux Qt, and installs it into the cache
# folder. It runs once: a later call finds the installed tree and returns at once, and a
# call after an interrupted build carries that build on where it stopped.
# With --source-only it stops once the patched source is unpacked, before the build.
# Usage: scripts/windows/build-qt.sh [--source-only]
# (cache: ${TOVALUNE_WIN_CACHE:-~/.cache/tovalune-win})
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cache="${TOVALUNE_WIN_CACHE:-$HOME/.cache/tovalune-win}"
qt_prefix="$cache/qt6-win64"
jobs="${TOVALUNE_WIN_JOBS:-2}"
source_only=0
[ "${1:-}" = --source-only ] && source_only=1

mkdir -p "$cache"
# One build at a time: a second call waits for the first and then finds Qt ready.
exec 9>"$cache/.qt-build.lock"
flock 9
if [ -f "$qt_prefix/.complete" ]; then
    echo "Qt for Windows is ready in $qt_prefix"
    exit 0
fi

"$here/install-deps.sh"
"$here/write-toolchain.sh" "$cache/mingw-w64.cmake"

# The source package of the very Qt the Linux build uses, so host tools and target
# libraries agree.
version="$(dpkg-query -W -f='${Version}' libqt6core6)"
upstream="${version%%-*}"
upstream="${upstream#*:}"
src_parent="$cache/source"
src="$src_parent/qt6-base-$upstream"
if [ ! -f "$src/.unpacked" ]; then
    rm -rf "$src_parent"
    mkdir -p "$src_parent"
    (cd "$src_parent" && apt-get source -qq --download-only "qt6-base=$version" &&
        dpkg-source -x qt6-base_*.dsc "$src" >/dev/null)
    # In Qt 6.4 the DirectWrite font database is compiled into Qt6Gui only together
    # with Direct2D, which this build leaves out; the windows platform plugin must
    # then not refer to it.
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
        "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"
    touch "$src/.unpacked"
fi
if ((source_only)); then
    echo "Qt's source is unpacked in $src"
    exit 0
fi

# A configured build tree is carried on (ninja redoes only what is missing); anything
# else starts afresh.
build="$cache/qt6-build"
rm -rf "$qt_prefix"
if [ ! -f "$build/.configured" ]; then
    rm -rf "$build"
    mkdir -p "$build"
    (cd "$build" && "$src/configure" -prefix "$qt_prefix" -release -shared -xplatform win32-g++ \
        -qt-host-path /usr -nomake tests -nomake examples \
        -no-opengl -no-dbus -no-icu -no-zstd -qt-zlib -qt-libpng -no-libjpeg -qt-freetype \
        -qt-harfbuzz -qt-pcre -qt-doubleconversion -no-feature-sql -no-feature-network \
        -no-feature-concurrent -no-feature-xml -no-feature-printsupport \
        -no-feature-tabletevent -no-feature-vulkan -no-feature-direct2d \
        -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$cache/mingw-w64.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
    touch "$build/.configured"
fi
cd "$build"
cmake --build . --parallel "$jobs"
cmake --install .
touch "$qt_prefix/.complete"
# The build tree (several GB) is not needed once Qt is installed.
cd "$cache" && rm -rf "$build"
echo "Qt for Windows is ready in $qt_prefix"
