#!/usr/bin/env bash
# Installs Tovalune with its setup program under Wine in a virtual X server, silently and
# for the current user, as a Chinese Windows user with a synced Rime folder would: checks
# the program folder, the Start-menu shortcut and the uninstall entry; starts the
# program from the shortcut's target and checks that it reads, saves and closes and that
# its settings land in %APPDATA%\Tovalune; installs again over a copy made to look older
# and checks that the program files are replaced and the user's data kept; uninstalls
# silently with the entry's command and checks what goes and what stays. It says the
# setup program's size and how long each install took.
# Usage: scripts/windows/wine_setup.sh SETUP.exe PACKAGE_FOLDER VERSION PUBLISHER [SCREENSHOT.png]
# (WINEPREFIX set by the caller)
set -euo pipefail
# shellcheck source=scripts/windows/wine_program.sh
source "$(cd "$(dirname "$0")" && pwd)/wine_program.sh"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$@"
fi
setup="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
package="$(cd "$2" && pwd)"
version="$3"
publisher="$4"
screenshot="${5:-}"
wine=/usr/lib/wine/wine64
: "${WINEPREFIX:?set WINEPREFIX}"
# winemenubuilder would copy the Start-menu shortcut into the Unix desktop's menus.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
user="测试 用户"
wine_locale=(env LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8)
unset WINEQT_QPA_PLATFORM WINEQT_PLUGIN_PATH WINEQT_QPA_FONTDIR WINEPATH
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w 2>/dev/null || true

user_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovalune'
machine_key="${user_key/HKCU/HKLM}"
weasel_key='HKCU\Software\Rime\Weasel'
# The folders of Wine's own user, as the setup and the program see them.
windows_folder() { "${wine_locale[@]}" "$wine" cmd /c echo "%$1%" | tr -d '\r'; }
appdata_windows="$(windows_folder APPDATA)"
local_windows="$(windows_folder LOCALAPPDATA)"
appdata_unix="$(winepath -u "$appdata_windows")"
data_unix="$appdata_unix/Tovalune"
# The installation for the current user, and the one for all users.
user_install_windows="$local_windows\\Programs\\Tovalune"
user_shortcut_unix="$appdata_unix/Microsoft/Windows/Start Menu/Programs/Tovalune.lnk"
machine_install_windows="$(windows_folder ProgramFiles)\\Tovalune"
machine_shortcut_unix="$(winepath -u "$(windows_folder ProgramData)")/Microsoft/Windows/Start Menu/Programs/Tovalune.lnk"
# the_installation USER|MACHINE: the one the checks below look at.
the_installation() {
    if [ "$1" = USER ]; then
        uninstall_key="$user_key" install_windows="$user_install_windows"
        shortcut_unix="$user_shortcut_unix"
    else
        uninstall_key="$machine_key" install_windows="$machine_install_windows"
        shortcut_unix="$machine_shortcut_unix"
    fi
    install_unix="$(winepath -u "$install_windows")"
}
desktop_unix="$(winepath -u "$(windows_folder USERPROFILE)\\Desktop")"
# The user's profile has Chinese characters and a space; the Rime folder is a synced
# one that Weasel's RimeUserDir names, outside the profile's default.
profile_unix="$WINEPREFIX/drive_c/users/$user"
profile_windows="C:\\users\\$user"
rime_windows="$profile_windows\\同步盘\\Rime"
rime_unix="$profile_unix/同步盘/Rime"
phrases_windows="$rime_windows\\custom_phrase.txt"

work=$(mktemp -d)
pid=""
# Leaves the prefix as the other Windows checks expect it: nothing installed, no
# settings of the installed program, no Rime folder in the registry.
remove_installation() {
    "$wine" reg delete "$user_key" /f >/dev/null 2>&1 || true
    "$wine" reg delete "$machine_key" /f >/dev/null 2>&1 || true
    rm -rf "$(winepath -u "$user_install_windows")" "$(winepath -u "$machine_install_windows")" \
        "$user_shortcut_unix" "$machine_shortcut_unix" "$data_unix"
}
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    "$wine" reg delete "$weasel_key" /v RimeUserDir /f >/dev/null 2>&1 || true
    remove_installation
    rm -rf "$work" "$profile_unix"
    /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "wine setup: $1" >&2
    if [ -f "$work/stderr.txt" ]; then
        echo "--- the program's stderr:" >&2
        cat "$work/stderr.txt" >&2
    fi
    exit 1
}

# reg_value NAME: a value of the uninstall entry, as `reg query` prints it.
reg_value() {
    "$wine" reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
expect_value() {
    local actual
    actual="$(reg_value "$1")"
    [ "$actual" = "$2" ] || fail "the uninstall entry's $1 is \"$actual\", expected \"$2\""
}
# The program folder holds the package's files, unchanged, and the setup's own two.
expect_package_installed() {
    diff -rq -x uninstall.exe -x installed-files.txt "$package" "$install_unix" >&2 ||
        fail "the program folder differs from the package ($1)"
    [ -f "$install_unix/uninstall.exe" ] || fail "no uninstall.exe in the program folder ($1)"
    [ -f "$shortcut_unix" ] || fail "no Start-menu shortcut ($1)"
}
# The user's data folder, file by file with checksums.
data_snapshot() { (cd "$data_unix" && find . -type f -print0 | sort -z | xargs -0 md5sum); }
# run_setup WHAT [OPTION]: runs the setup silently and says how long it took.
run_setup() {
    local started_ns ended_ns status=0
    started_ns=$(date +%s%N)
    "${wine_locale[@]}" "$wine" "$setup" /S "${@:2}" || status=$?
    ended_ns=$(date +%s%N)
    ((status == 0)) || fail "the setup ($1) ended with status $status"
    printf 'silent %s under Wine: %d.%01d s\n' "$1" $(((ended_ns - started_ns) / 1000000000)) \
        $(((ended_ns - started_ns) / 100000000 % 10))
}

remove_installation
rm -rf "$profile_unix"
echo "setup program: $(basename "$setup"), $(du -k "$setup" | cut -f1) KB"

# --- A first installation, for the current user.
the_installation USER
run_setup "install"
expect_package_installed "first install"
[ ! -e "$desktop_unix/Tovalune.lnk" ] || fail "a desktop shortcut was made though not asked for"
"$wine" reg query "$machine_key" >/dev/null 2>&1 &&
    fail "an installation for the current user wrote a machine-wide uninstall entry"
expect_value DisplayName "Tovalune"
expect_value DisplayVersion "$version"
expect_value Publisher "$publisher"
expect_value InstallLocation "$install_windows"
expect_value DisplayIcon "$install_windows\\tovalune.exe,0"
expect_value UninstallString "\"$install_windows\\uninstall.exe\" /CurrentUser"
expect_value QuietUninstallString "\"$install_windows\\uninstall.exe\" /S /CurrentUser"
expect_value NoModify 0x1
expect_value NoRepair 0x1
# The size Windows shows is the program folder's, in KB.
size_kb=$(($(reg_value EstimatedSize)))
folder_kb=$(($(du -sb "$install_unix" | cut -f1) / 1024))
((size_kb > folder_kb * 95 / 100 && size_kb < folder_kb * 105 / 100 + 64)) ||
    fail "the uninstall entry's EstimatedSize is $size_kb KB, the folder holds $folder_kb KB"
echo "installed in $install_windows ($size_kb KB), Start-menu shortcut and uninstall entry present"

# The shortcut's target and working folder, from the link's LinkInfo and string data.
mapfile -t link < <(python3 - "$shortcut_unix" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x1:  # an item ID list
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
target = ""
if flags & 0x2:  # LinkInfo: the local base path and its suffix
    size, header, info_flags = struct.unpack_from("<III", data, pos)
    if info_flags & 0x1:
        if header >= 0x24:
            base, suffix = struct.unpack_from("<II", data, pos + 0x1C)
            def text(offset):
                end = offset
                while data[end:end + 2] != b"\0\0":
                    end += 2
                return data[offset:end].decode("utf-16-le")
        else:
            base, suffix = struct.unpack_from("<I", data, pos + 0x10)[0], struct.unpack_from("<I", data, pos + 0x18)[0]
            def text(offset):
                return data[offset:data.index(b"\0", offset)].decode("gbk")
        target = text(pos + base) + text(pos + suffix)
    pos += size
strings = {}
width = 2 if flags & 0x80 else 1
for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "folder"), (0x20, "arguments"), (0x40, "icon")):
    if flags & bit:
        count = struct.unpack_from("<H", data, pos)[0]
        raw = data[pos + 2:pos + 2 + count * width]
        strings[name] = raw.decode("utf-16-le" if width == 2 else "gbk")
        pos += 2 + count * width
print(target)
print(strings.get("folder", ""))
print(strings.get("arguments", ""))
PY
)
[ "${link[0]:-}" = "$install_windows\\tovalune.exe" ] ||
    fail "the Start-menu shortcut points to \"${link[0]:-}\""
[ "${link[1]:-}" = "$install_windows" ] || fail "the shortcut starts in \"${link[1]:-}\""
[ -z "${link[2]:-}" ] || fail "the shortcut passes arguments: ${link[2]}"

# --- The installed program, started as the shortcut starts it.
mkdir -p "$rime_unix"
plant_phrase_file
"${wine_locale[@]}" "$wine" reg add "$weasel_key" /v RimeUserDir /t REG_SZ /d "$rime_windows" /f \
    >/dev/null || fail "could not write Weasel's RimeUserDir"
start_program "${link[0]}" "${link[1]}"
settings="$data_unix/config.json"
save_program "$settings"
close_program
# The program folder holds no file of the user: the log went beside the settings.
[ -z "$(find "$install_unix" -name config.json -o -name logs)" ] ||
    fail "the installed program wrote its settings or logs into its program folder"
logs=()
mapfile -t logs < <(find "$data_unix" -name 'tovalune_*.log')
((${#logs[@]})) || fail "no log file below %APPDATA%\\Tovalune"
grep -qF "保存文件：$phrases_windows，共 2 条短语" "${logs[@]}" || fail "the save is not in the log"
echo "installed, the program read, saved and closed cleanly; its settings and log are in $appdata_windows\\Tovalune"

# --- An upgrade over an installation made to look older: a file the old version had
# and the new one lacks, a changed file, a file of the user in the program folder.
printf '{\n    "planted": true\n}\n' >"$settings"
mkdir -p "$data_unix/backups"
echo "a backup" >"$data_unix/backups/planted.txt"
data_before="$(data_snapshot)"
echo "an older version's file" >"$install_unix/old-plugin.dll"
printf 'old-plugin.dll\r\n' >>"$install_unix/installed-files.txt"
echo "an older version's license" >"$install_unix/LICENSE"
echo "the user's own file" >"$install_unix/notes.txt"
run_setup "upgrade"
[ ! -e "$install_unix/old-plugin.dll" ] || fail "the upgrade kept a file only the older version had"
[ -f "$install_unix/notes.txt" ] || fail "the upgrade removed a file the setup had not put there"
rm "$install_unix/notes.txt"
expect_package_installed "upgrade"
expect_value InstallLocation "$install_windows"
[ "$(data_snapshot)" = "$data_before" ] || fail "the upgrade changed the user's settings or backups"
echo "the upgrade replaced the program files and kept config.json and the backups"

# A silent uninstall, with the command the entry gives. The uninstaller runs on from a
# copy in the temporary folder, so the program folder is watched until it goes.
uninstall_quietly() {
    local quiet uninstaller command_prefix arguments
    quiet="$(reg_value QuietUninstallString)"
    uninstaller="${quiet#\"}"
    uninstaller="${uninstaller%%\"*}"
    command_prefix="\"$uninstaller\" "
    read -r -a arguments <<<"${quiet#"$command_prefix"}"
    "${wine_locale[@]}" "$wine" "$uninstaller" "${arguments[@]}" ||
        fail "the uninstaller ($1) ended with an error"
    for _ in $(seq 1 120); do
        [ -e "$install_unix" ] || break
        sleep 0.5
    done
    [ ! -e "$install_unix" ] || fail "the program folder is still there ($1): $(ls "$install_unix")"
    [ ! -e "$shortcut_unix" ] || fail "the Start-menu shortcut is still there ($1)"
    "$wine" reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstall entry is still there ($1)"
    [ "$(data_snapshot)" = "$data_before" ] || fail "the uninstall ($1) changed the user's settings or backups"
    [ -f "$rime_unix/custom_phrase.txt" ] || fail "the uninstall ($1) removed the phrase file"
}
uninstall_quietly "current user"
echo "the silent uninstall removed the program, its shortcut and entry, and kept the user's data"

# --- For all users, as an administrator may choose (Wine's user is one): the machine's
# program folder, Start menu and uninstall entry, none of the user's.
the_installation MACHINE
run_setup "install for all users" /AllUsers
expect_package_installed "all users"
"$wine" reg query "$user_key" >/dev/null 2>&1 &&
    fail "an installation for all users wrote the current user's uninstall entry"
expect_value InstallLocation "$install_windows"
expect_value QuietUninstallString "\"$install_windows\\uninstall.exe\" /S /AllUsers"
uninstall_quietly "all users"
echo "installed for all users in $install_windows and uninstalled, the user's data kept"
