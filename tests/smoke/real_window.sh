#!/usr/bin/env bash
# Starts the real program in a real X server, waits for its window, optionally saves a
# screenshot, and closes it with the quit keys. Run under xvfb-run.
# Usage: real_window.sh TOVALUNE_EXECUTABLE [SCREENSHOT.png]
set -euo pipefail
program="$1"
screenshot="${2:-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
unset USERPROFILE
rime="$HOME/.local/share/fcitx5/rime"
mkdir -p "$rime"
printf '# Rime table\r\n# coding: utf-8\r\n#@/db_name  custom_phrase.txt\r\n#@/db_type\ttabledb\r\n# no comment\r\n' >"$rime/custom_phrase.txt"
for i in $(seq 1 1200); do
    printf '\xe7\x9f\xad\xe8\xaf\xad%d\tdu%d\t3\r\n' "$i" "$i" >>"$rime/custom_phrase.txt"
done

cd "$work"
"$program" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!

window=""
for _ in $(seq 1 100); do
    window=$(xdotool search --name "^Tovalune - " 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "no Tovalune window appeared" >&2
    cat "$work/stderr.txt" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
fi
title=$(xdotool getwindowname "$window")
echo "window: $title"
[ "$title" = "Tovalune - $rime/custom_phrase.txt" ] || { echo "unexpected title" >&2; exit 1; }
sleep 0.5
if [ -n "$screenshot" ]; then
    xwd -root -silent | convert xwd:- "$screenshot"
fi

# On a loaded machine (or under the sanitizers) the window may take its keyboard focus
# late: give it the focus, send the quit keys, and try again while it stays open.
for attempt in 1 2 3; do
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+q
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break 2
        sleep 0.1
    done
    echo "still open after the quit keys (attempt $attempt)" >&2
done
if kill -0 "$pid" 2>/dev/null; then
    echo "the window did not close" >&2
    kill "$pid"
    exit 1
fi
wait "$pid"
status=$?
grep -q ' - INFO - 程序启动' logs/tovalune_*.log || { echo "no start-up record in the log" >&2; exit 1; }
echo "closed cleanly (exit $status)"
exit "$status"
