#!/usr/bin/env bash
# Starts the installed /usr/bin/tovalune in a real X server as a user whose settings
# cannot go beside the program: it must read the phrase file from the Rime folder, say
# where its settings and its log go, save, and close cleanly. Run under xvfb-run with HOME set.
# Usage: installed_window.sh WORK_DIR
set -euo pipefail
work="$1"
rime="$HOME/.local/share/fcitx5/rime"
phrases="$rime/custom_phrase.txt"
settings="$HOME/.config/Tovalune/config.json"
mkdir -p "$rime" "$work/run"
[ ! -e "$HOME/.config" ] || { echo "the test needs a home without .config" >&2; exit 1; }
# Two entries with LF line ends and no header: a save must add the header and CR LF.
printf '\xe4\xb8\xad\xe6\x96\x87\tkhyy\t3\n\xe4\xbd\xa0\xe5\xa5\xbd\twqvb\t3\n' >"$phrases"

fail() {
    echo "$1" >&2
    kill "$pid" 2>/dev/null || true
    echo "--- stderr:" >&2
    cat "$work/stderr.txt" >&2
    exit 1
}

pid=""
cd "$work/run"
# A real window on the X server, whatever platform the test run chose for the rest.
QT_QPA_PLATFORM=xcb /usr/bin/tovalune >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
window=""
for _ in $(seq 1 150); do
    window=$(xdotool search --name "^Tovalune - " 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no Tovalune window appeared"
title=$(xdotool getwindowname "$window")
echo "window: $title"
[ "$title" = "Tovalune - $phrases" ] || fail "unexpected title"

# Started from the menu its working folder is home or /: an installed program logs
# beside its backups in the user's data folder, never in the working folder.
[ ! -e logs ] || fail "a log folder in the working folder"
log=$(ls "$HOME/.local/share/Tovalune/logs/"tovalune_*.log) || fail "no log in the user's data folder"
grep -q "设置保存在：$settings；日志保存在：$HOME/.local/share/Tovalune/logs" "$log" ||
    fail "no word of where the settings and the log go"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+s
for _ in $(seq 1 100); do
    grep -qs '"last_file"' "$settings" && break
    sleep 0.1
done
grep -qs "\"last_file\": \"$phrases\"" "$settings" || fail "the save was not recorded in $settings"
expected=$(printf '\xe4\xb8\xad\xe6\x96\x87\tkhyy\t3\r\n\xe4\xbd\xa0\xe5\xa5\xbd\twqvb\t3\r\n' | od -An -tx1)
[ "$(tail -n 2 "$phrases" | od -An -tx1)" = "$expected" ] || fail "the saved lines differ"
[ "$(wc -l <"$phrases")" -eq 7 ] || fail "the saved file lacks its header"
# Two entries saved: they can only have come from reading the file at start-up.
grep -q "保存文件：$phrases，共 2 条短语" "$log" || fail "the phrase file was not read and saved"

xdotool key --clearmodifiers ctrl+q
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "the window did not close"
fi
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "the installed program read, saved and closed cleanly"
