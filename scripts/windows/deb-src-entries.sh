#!/usr/bin/env bash
# Prints deb-src entries (deb822 format) with the URIs, suites and components of the
# machine's own deb entries for this Debian release, so `apt-get source` follows
# whatever mirror or proxy the machine is set up with.
# With --present it prints nothing and succeeds when a deb-src entry for the release is
# already configured.
# Usage: scripts/windows/deb-src-entries.sh [--present]
# Environment: APT_SOURCES_DIR (default /etc/apt), for tests.
set -euo pipefail
apt_dir="${APT_SOURCES_DIR:-/etc/apt}"
codename="${VERSION_CODENAME:-$(. /etc/os-release && echo "${VERSION_CODENAME:-}")}"
[ -n "$codename" ] || { echo "this is not a Debian release with a code name" >&2; exit 1; }
mode="${1:-print}"

one_line_files=()
deb822_files=()
[ -f "$apt_dir/sources.list" ] && one_line_files+=("$apt_dir/sources.list")
for file in "$apt_dir"/sources.list.d/*.list; do [ -f "$file" ] && one_line_files+=("$file"); done
for file in "$apt_dir"/sources.list.d/*.sources; do [ -f "$file" ] && deb822_files+=("$file"); done

# One-line entries: "deb [options] URI SUITE COMPONENT...".
one_line() {
    ((${#one_line_files[@]})) || return 0
    awk -v codename="$codename" -v want="$1" '
        $1 != want { next }
        {
            signed = ""; i = 2
            if ($2 ~ /^\[/) {
                while (i <= NF) {
                    if ($i ~ /^\[?signed-by=/) { signed = $i; sub(/^\[?signed-by=/, "", signed); sub(/\]$/, "", signed) }
                    if ($i ~ /\]$/) { i++; break }
                    i++
                }
            }
            uri = $i; suite = $(i + 1)
            if (suite != codename && index(suite, codename "-") != 1) next
            components = ""
            for (j = i + 2; j <= NF && $j !~ /^#/; j++) components = components " " $j
            printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:%s\n", uri, suite, components
            if (signed != "") printf "Signed-By: %s\n", signed
            printf "\n"
        }' "${one_line_files[@]}"
}

# deb822 stanzas: copied with Types set to deb-src and only this release's suites.
deb822() {
    ((${#deb822_files[@]})) || return 0
    awk -v codename="$codename" -v want="$1" '
        BEGIN { RS = ""; FS = "\n" }
        {
            types = ""; suites = ""; enabled = "yes"; n = 0; field = ""
            for (i = 1; i <= NF; i++) {
                line = $i
                if (line ~ /^#/) continue
                if (line ~ /^[ \t]/) { if (field != "") kept[n++] = line; continue }
                field = tolower(substr(line, 1, index(line, ":") - 1))
                value = substr(line, index(line, ":") + 1); gsub(/^[ \t]+|[ \t]+$/, "", value)
                if (field == "types") { types = " " value " "; field = ""; continue }
                if (field == "enabled") { enabled = tolower(value); field = ""; continue }
                if (field == "suites") { suites = value; field = ""; continue }
                kept[n++] = line
            }
            if (enabled == "no" || index(types, " " want " ") == 0) next
            count = split(suites, list, /[ \t]+/); ours = ""
            for (s = 1; s <= count; s++)
                if (list[s] == codename || index(list[s], codename "-") == 1) ours = ours " " list[s]
            if (ours == "") next
            printf "Types: deb-src\nSuites:%s\n", ours
            for (k = 0; k < n; k++) print kept[k]
            printf "\n"
        }' "${deb822_files[@]}"
}

if [ "$mode" = --present ]; then
    [ -n "$(one_line deb-src)$(deb822 deb-src)" ]
else
    one_line deb
    deb822 deb
fi
