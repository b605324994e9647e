# shellcheck shell=bash
# shellcheck disable=SC2154 # the caller sets the variables named below
# What wine_window.sh and wine_setup.sh do alike with the real program under Wine: start
# it as the faked user, wait for its window, save with Ctrl+S and check the saved bytes,
# close it with Ctrl+Q. Sourced; the caller sets wine, wine_locale, work,
# profile_windows, phrases_windows, rime_unix and screenshot (may be empty), and defines
# fail and a cleanup that kills "$pid".

# The two entries the program reads at start-up: LF line ends and no header, so that a
# save must write the header and CR LF.
plant_phrase_file() {
    printf '\xe4\xb8\xad\xe6\x96\x87\tkhyy\t3\n\xe4\xbd\xa0\xe5\xa5\xbd\twqvb\t3\n' \
        >"$rime_unix/custom_phrase.txt"
}

# start_program PROGRAM [FOLDER]: starts the Windows path PROGRAM (in FOLDER when given)
# and waits for the window titled with the phrase file; sets pid and window.
start_program() {
    local program="$1" folder="${2:-}" started
    # Wine sets USERPROFILE from its own user, so a batch file sets it as a logon would.
    # cmd reads batch files in the console's code page, 936 here.
    {
        printf '@echo off\r\nset "USERPROFILE=%s"\r\n' "$profile_windows"
        [ -z "$folder" ] || printf 'cd /d "%s"\r\n' "$folder"
        printf '"%s"\r\n' "$program"
    } | iconv -f UTF-8 -t GBK >"$work/start.bat"
    "${wine_locale[@]}" "$wine" cmd /c "$(winepath -w "$work/start.bat")" \
        >"$work/stdout.txt" 2>"$work/stderr.txt" &
    pid=$!
    started=$SECONDS
    window=""
    while ((SECONDS - started < 90)); do
        window=$(xdotool search --name "^Tovalune - " 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
        sleep 0.5
    done
    [ -n "$window" ] || fail "no Tovalune window appeared"
    echo "window after $((SECONDS - started)) s: $(xdotool getwindowname "$window")"
    [ "$(xdotool getwindowname "$window")" = "Tovalune - $phrases_windows" ] ||
        fail "the title does not name $phrases_windows"
    if [ -n "$screenshot" ]; then
        sleep 1
        xwd -root -silent | convert xwd:- "$screenshot" || true
    fi
}

# save_program SETTINGS: Ctrl+S, then the save recorded in the settings file SETTINGS
# and the phrase file holding the header and the two entries with CR LF.
save_program() {
    local settings="$1" expected json_path
    # No window manager runs in Xvfb: the window gets the focus directly.
    xdotool windowfocus "$window" || true
    sleep 0.5
    xdotool key --clearmodifiers ctrl+s
    for _ in $(seq 1 60); do
        grep -qs '"last_file"' "$settings" && break
        sleep 0.5
    done
    json_path=${phrases_windows//\\/\\\\}
    grep -qsF "\"last_file\": \"$json_path\"" "$settings" ||
        fail "the save was not recorded in $settings"
    expected=$(printf '\xe4\xb8\xad\xe6\x96\x87\tkhyy\t3\r\n\xe4\xbd\xa0\xe5\xa5\xbd\twqvb\t3\r\n' | od -An -tx1)
    [ "$(tail -n 2 "$rime_unix/custom_phrase.txt" | od -An -tx1)" = "$expected" ] ||
        fail "the saved entries are not the two lines with CR LF"
    [ "$(head -c 2 "$rime_unix/custom_phrase.txt")" = "# " ] || fail "the saved file lacks its header"
    [ "$(grep -c $'\r$' "$rime_unix/custom_phrase.txt")" -eq 7 ] || fail "not every line ends in CR LF"
}

# close_program: Ctrl+Q, then the process ended with status 0.
close_program() {
    local status=0
    xdotool key --clearmodifiers ctrl+q
    for _ in $(seq 1 60); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    kill -0 "$pid" 2>/dev/null && fail "the window did not close"
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}
