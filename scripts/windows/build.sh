#!/usr/bin/env bash
# Cross-compiles Tovalune for 64-bit Windows on Debian 12 (mingw-w64, POSIX threads),
# runs its core, Rime and window tests under Wine, starts the real program under Wine in
# Xvfb, packs tovalune-{version}-win64.zip and makes tovalune-{version}-win64-setup.exe,
# which it installs, upgrades and uninstalls under Wine.
#
# Qt 6 Base, GoogleTest and yaml-cpp are built once into the cache folder
# (${TOVALUNE_WIN_CACHE:-~/.cache/tovalune-win}; Qt takes about half an hour on two
# idle cores); later runs reuse them and rebuild only Tovalune. A run that stopped is
# carried on by running it again: finished stages are kept.
#
# With --check it runs the stages up to the point where the Qt build would start
# (packages, the toolchain file, Qt's unpacked source, yaml-cpp's source entry) and stops.
#
# Usage: scripts/windows/build.sh [--check] [BUILD_DIR]    (default: build-win64)
# Environment: TOVALUNE_WIN_CACHE, TOVALUNE_WIN_JOBS (default 2).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
check_only=0
if [ "${1:-}" = --check ]; then
    check_only=1
    shift
fi
cache="${TOVALUNE_WIN_CACHE:-$HOME/.cache/tovalune-win}"
jobs="${TOVALUNE_WIN_JOBS:-2}"
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"
qt="$cache/qt6-win64"
deps="$cache/deps-win64"
toolchain="$cache/mingw-w64.cmake"
started=$SECONDS

current_stage=""
advice=""
# stage NAME [ADVICE]: names the stage that runs now, and what to do if it fails.
stage() {
    current_stage="$1"
    advice="${2:-}"
    echo "=== $1 ($((SECONDS - started)) s)"
}
on_exit() {
    local status=$?
    ((status == 0)) && return
    {
        echo
        echo "The Windows build stopped in the stage \"$current_stage\" (exit status $status)."
        [ -n "$advice" ] && echo "$advice"
        echo "Run the same command again to carry on: the stages that finished are kept in $cache."
    } >&2
}
trap on_exit EXIT

stage "packages" "Check the network and apt's sources (apt-get update shows which one fails)."
"$here/install-deps.sh"
"$here/write-toolchain.sh" "$toolchain"

if ((check_only)); then
    stage "Qt's source" "apt-get source needs a deb-src entry for the release's main component."
    "$here/build-qt.sh" --source-only
    stage "yaml-cpp's source" "apt-get source needs a deb-src entry for the release's main component."
    apt-get source --print-uris -qq yaml-cpp | grep -q "yaml-cpp.*\.dsc"
    stage "check done"
    echo "The Windows build's stages up to the Qt build passed."
    exit 0
fi

stage "Qt 6 Base for Windows" "The output above shows the failing step; a rerun carries the Qt build on."
"$here/build-qt.sh"

# GoogleTest from Debian's source, and the header-only nlohmann-json, in a prefix of
# their own: nothing from /usr/include may reach the Windows compiler.
gtest_version="$(dpkg-query -W -f='${Version}' googletest)"
if [ "$(cat "$deps/.gtest-version" 2>/dev/null)" != "$gtest_version" ]; then
    stage "GoogleTest for Windows" "/usr/src/googletest comes from Debian's googletest package."
    rm -rf "$cache/gtest-build"
    cmake -S /usr/src/googletest -B "$cache/gtest-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps" >/dev/null
    cmake --build "$cache/gtest-build" --parallel "$jobs"
    cmake --install "$cache/gtest-build" >/dev/null
    rm -rf "$cache/gtest-build"
    echo "$gtest_version" >"$deps/.gtest-version"
fi
# yaml-cpp (Rime's configuration files) from Debian's source, a static library.
yaml_version="$(dpkg-query -W -f='${Version}' libyaml-cpp-dev)"
if [ "$(cat "$deps/.yaml-cpp-version" 2>/dev/null)" != "$yaml_version" ]; then
    stage "yaml-cpp for Windows" "apt-get source needs a deb-src entry for the release's main component."
    rm -rf "$cache/yaml-cpp-source" "$cache/yaml-cpp-build"
    mkdir -p "$cache/yaml-cpp-source"
    (cd "$cache/yaml-cpp-source" && apt-get source -qq yaml-cpp >/dev/null)
    yaml_source=$(find "$cache/yaml-cpp-source" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    cmake -S "$yaml_source" -B "$cache/yaml-cpp-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_BUILD_SHARED_LIBS=OFF \
        -DCMAKE_INSTALL_PREFIX="$deps" >/dev/null
    cmake --build "$cache/yaml-cpp-build" --parallel "$jobs"
    cmake --install "$cache/yaml-cpp-build" >/dev/null
    rm -rf "$cache/yaml-cpp-source" "$cache/yaml-cpp-build"
    echo "$yaml_version" >"$deps/.yaml-cpp-version"
fi
yaml_dir=$(dirname "$(find "$deps" -name 'yaml-cpp-config.cmake' | head -n 1)")

mkdir -p "$deps/include" "$deps/share/cmake"
rm -rf "$deps/include/nlohmann" "$deps/share/cmake/nlohmann_json"
cp -r /usr/include/nlohmann "$deps/include/"
cp -r /usr/share/cmake/nlohmann_json "$deps/share/cmake/"

build="$(mkdir -p "${1:-$source_dir/build-win64}" && cd "${1:-$source_dir/build-win64}" && pwd)"
stage "Tovalune" "The compiler's message above names the file; the Linux build (scripts/build.sh) shows most faults sooner."
# pkg-config would offer the Linux librime; the Rime engine tests are for Linux.
# Warnings are errors as on Linux, except GCC 12's false -Wrestrict inside
# std::string's operator+ at -O2 (GCC bug 105329), which this Release build meets.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$source_dir" CCACHE_NOHASHDIR=1
"$qt/bin/qt-cmake" -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" "${launcher[@]}" \
    -DTOVALUNE_WARNINGS_AS_ERRORS=ON -DCMAKE_CXX_FLAGS="-Wno-error=restrict" \
    -DGTest_DIR="$deps/lib/cmake/GTest" -Dnlohmann_json_DIR="$deps/share/cmake/nlohmann_json" \
    -Dyaml-cpp_DIR="$yaml_dir" \
    -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON \
    -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$build" --parallel "$jobs" \
    --target tovalune tovalune_core_tests tovalune_rime_tests tovalune_gui_tests \
    tovalune_stand_in_front_end tovalune_reliability_tests

stage "package" "A file the package needs is missing from the Qt or mingw-w64 folders named above."
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="tovalune-$version-win64"
stage_dir="$build/package/$name"
rm -rf "$build/package"
cmake --install "$build" --prefix "$stage_dir" --strip >/dev/null
mingw_gcc="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
mingw_lib=/usr/x86_64-w64-mingw32/lib
runtime_dlls=("$mingw_gcc/libstdc++-6.dll" "$mingw_gcc/libgcc_s_seh-1.dll"
    "$mingw_lib/libwinpthread-1.dll")
cp "${runtime_dlls[@]}" "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$stage_dir/bin/"
for plugin in platforms/qwindows.dll imageformats/qico.dll styles/qwindowsvistastyle.dll; do
    mkdir -p "$stage_dir/bin/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$stage_dir/bin/$plugin"
done
# Qt's own texts (buttons of its dialogs, context menus) in Chinese; the program looks
# in the translations folder beside it.
mkdir -p "$stage_dir/bin/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage_dir/bin/translations/"
# Everything a user needs sits in one folder beside the executable.
mv "$stage_dir/bin" "$build/package/bin" && rm -rf "$stage_dir" && mv "$build/package/bin" "$stage_dir"
x86_64-w64-mingw32-strip --strip-unneeded "$stage_dir"/*.dll "$stage_dir"/*/*.dll

# Wine for the tests and the real program: its own prefix in the cache, no prompts for
# Mono or Gecko, no menu entries on the Unix desktop for Wine's shortcuts, and the Qt
# and mingw runtime folders on its DLL search path.
export WINEPREFIX="$cache/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    stage "Wine prefix" "Wine could not set up its prefix; remove $cache/wineprefix and run again."
    "$wine" wineboot --init >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w || true
fi

# Every DLL the package names is in the package or part of Windows itself.
stage "checking the package's DLLs" "A DLL named above is neither in the package nor part of Windows."
missing=0
system32="$WINEPREFIX/drive_c/windows/system32"
while read -r dll; do
    # API sets (api-ms-win-*) are names the Windows loader maps to system DLLs.
    [[ "${dll,,}" == api-ms-win-* || "${dll,,}" == ext-ms-* ]] && continue
    if [ -z "$(find "$stage_dir" "$system32" -maxdepth 2 -iname "$dll" -print -quit)" ]; then
        echo "missing DLL: $dll" >&2
        missing=1
    fi
done < <(find "$stage_dir" \( -iname '*.exe' -o -iname '*.dll' \) -print0 |
    xargs -0 x86_64-w64-mingw32-objdump -p | sed -n 's/^\s*DLL Name: //p' | sort -u)
((missing == 0)) || exit 1
(cd "$build/package" && rm -f "../$name.zip" && zip -qr "../$name.zip" "$name")
stage "made $build/$name.zip ($(du -k "$build/$name.zip" | cut -f1) KB)"

stage "setup program" "makensis's message above names the line of packaging/windows/tovalune.nsi."
publisher="$(sed -n 's/^set(CPACK_PACKAGE_VENDOR "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
"$here/make-setup.sh" "$stage_dir" "$build/$name-setup.exe" "$version" "$publisher"
stage "made $build/$name-setup.exe ($(du -k "$build/$name-setup.exe" | cut -f1) KB)"

stage "tests under Wine" "See the test logs in the build folder's wine-results."
WINEPATH="$(winepath -w "$qt/bin");$(winepath -w "$mingw_gcc");$(winepath -w "$mingw_lib")"
WINEPATH+=";$(winepath -w "$deps/bin")"
export WINEPATH
# Wine keeps the Unix side's QT_* variables from Windows programs; a variable named
# WINEQT_* reaches them as QT_*.
WINEQT_PLUGIN_PATH="$(winepath -w "$qt/plugins")"
WINEQT_QPA_PLATFORM=offscreen
# The offscreen platform draws with the fonts of one folder. As on a Chinese Windows, it
# holds a CJK font and a Latin one (Debian's Noto Sans CJK and DejaVu Sans).
fonts="$cache/offscreen-fonts"
rm -rf "$fonts" && mkdir -p "$fonts"
ln -s /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc "$fonts/cjk.ttc"
ln -s /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$fonts/latin.ttf"
WINEQT_QPA_FONTDIR="$(winepath -w "$fonts")"
export WINEQT_PLUGIN_PATH WINEQT_QPA_PLATFORM WINEQT_QPA_FONTDIR
# Qt's Chinese texts beside the test executables, as in the package.
mkdir -p "$build/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$build/translations/"
results="$build/wine-results"
rm -rf "$results"
mkdir -p "$results"
failed=0
for suite in tovalune_core_tests tovalune_rime_tests tovalune_gui_tests tovalune_reliability_tests; do
    # Qt's project setup puts Windows executables at the top of the build tree.
    exe="$(find "$build" -maxdepth 2 -name "$suite.exe" -print -quit)"
    # A suite under Wine on two busy cores has taken eleven minutes; a hung one is stopped.
    log="$results/$suite.txt"
    (cd "$results" && LANG=C.UTF-8 timeout 1800 \
        "$wine" "$exe" --gtest_output="xml:$(winepath -w "$results/$suite.xml")" \
        >"$log" 2>&1) || failed=1
    passed_count=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log")
    failed_count=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below:/\1/p' "$log")
    skipped_count=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?, listed below:/\1/p' "$log")
    echo "$suite: ${passed_count:-0} passed, ${failed_count:-0} failed, ${skipped_count:-0} skipped"
    grep -a '^\[  FAILED  \] [A-Za-z]' "$log" | sort -u || true
done

stage "the real program under Wine" "See the messages above and the screenshot wine-window.png."
"$here/wine_window.sh" "$build/package/$name" "$build/wine-window.png" || failed=1

stage "the setup program under Wine" "See the messages above and the screenshot wine-setup.png."
"$here/wine_setup.sh" "$build/$name-setup.exe" "$stage_dir" "$version" "$publisher" \
    "$build/wine-setup.png" || failed=1

if ((failed)); then
    stage "the checks under Wine" "See $results and the output above."
    echo "package: $build/$name.zip, setup program: $build/$name-setup.exe"
    echo "some Windows checks failed" >&2
    exit 1
fi
stage "done"
echo "package: $build/$name.zip, setup program: $build/$name-setup.exe"
echo "every Windows check passed"
