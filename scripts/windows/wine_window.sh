#!/usr/bin/env bash
# Starts tovalune.exe under Wine in a virtual X server, as a Chinese Windows user would
# meet it: a profile folder with Chinese characters and a space, a console code page
# that is not UTF-8 (936), the phrase file in %USERPROFILE%\AppData\Roaming\Rime. It
# checks the window title, saves with Ctrl+S, and checks the saved bytes (header, CR LF),
# the settings file beside the program and the log file; then closes with Ctrl+Q.
# Usage: scripts/windows/wine_window.sh PROGRAM_FOLDER [SCREENSHOT.png]
# (WINEPREFIX set by the caller)
set -euo pipefail
# shellcheck source=scripts/windows/wine_program.sh
source "$(cd "$(dirname "$0")" && pwd)/wine_program.sh"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$@"
fi
app="$(cd "$1" && pwd)"
screenshot="${2:-}"
wine=/usr/lib/wine/wine64
: "${WINEPREFIX:?set WINEPREFIX}"
# winemenubuilder would write menu folders into the Unix home.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The user's profile folder has Chinese characters and a space. Wine takes the code
# pages from the locale's name: zh_CN gives 936 (GBK), while it still reads Unix names
# and variables as UTF-8.
user="测试 用户"
wine_locale=(env LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8)
unset WINEQT_QPA_PLATFORM WINEQT_PLUGIN_PATH WINEQT_QPA_FONTDIR WINEPATH
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w 2>/dev/null || true

profile_unix="$WINEPREFIX/drive_c/users/$user"
rime_unix="$profile_unix/AppData/Roaming/Rime"
profile_windows="C:\\users\\$user"
phrases_windows="$profile_windows\\AppData\\Roaming\\Rime\\custom_phrase.txt"
work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work" "$profile_unix"
    # The next Wine program starts a server of its own, with the usual user.
    /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
rm -rf "$profile_unix"
mkdir -p "$rime_unix" "$work/run"
# The program runs from a copy: its settings file lands beside it, as on Windows.
cp -r "$app" "$work/app"
plant_phrase_file

fail() {
    echo "wine window: $1" >&2
    echo "--- stderr:" >&2
    cat "$work/stderr.txt" >&2 || true
    exit 1
}

cd "$work/run"
start_program "$(winepath -w "$work/app/tovalune.exe")"
save_program "$work/app/config.json"

logs=(logs/tovalune_*.log)
[ -f "${logs[0]}" ] || fail "no log file below the working folder"
grep -q ' - INFO - 程序启动' "${logs[0]}" || fail "no start-up record in the log"
# Two entries saved: they can only have come from reading the file at start-up. The
# path must be the UTF-8 of the Chinese name, not its code-page bytes.
grep -qF "保存文件：$phrases_windows，共 2 条短语" "${logs[0]}" || fail "the save is not in the log"
grep -qF "保存文件：$phrases_windows" "$work/stderr.txt" || fail "the save is not on the error stream"

close_program
echo "under Wine the program read, saved and closed cleanly"
