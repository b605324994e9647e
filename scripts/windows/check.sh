#!/usr/bin/env bash
# The Windows build's quick check, without building Qt: every script parses (bash -n) and
# passes shellcheck, the deb-src entries are derived from sample apt configurations,
# `build.sh --check` runs the stages up to the Qt build on an empty cache folder in a
# temporary place, as on a machine that never ran the build, and makensis compiles the
# setup program from a small stand-in package folder.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
scripts=("$here"/*.sh)

for script in "${scripts[@]}"; do
    bash -n "$script"
done
shellcheck --shell=bash --severity=warning "${scripts[@]}"
echo "The Windows scripts parse and pass shellcheck."

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# expect NAME EXPECTED ACTUAL
expect() {
    if [ "$2" != "$3" ]; then
        printf 'deb-src entries, %s: expected\n%s\ngot\n%s\n' "$1" "$2" "$3" >&2
        exit 1
    fi
}
derive() { APT_SOURCES_DIR="$work/apt" VERSION_CODENAME=bookworm "$here/deb-src-entries.sh" "$@"; }

mkdir -p "$work/apt/sources.list.d"
cat >"$work/apt/sources.list" <<'LIST'
# a mirror with its key, another release's source line and a third party's suite
deb [arch=amd64 signed-by=/usr/share/keyrings/mirror.gpg] http://mirror.example/debian bookworm main contrib
deb-src http://mirror.example/debian bullseye main
deb https://vendor.example/apt vendor-bookworm main
LIST
cat >"$work/apt/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# a proxy's address
URIs: http://proxy.example:3142/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://old.example/debian
Suites: bookworm
Components: main
Enabled: no
SOURCES
expect "derived" "Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm
Components: main contrib
Signed-By: /usr/share/keyrings/mirror.gpg

Types: deb-src
Suites: bookworm-security
URIs: http://proxy.example:3142/debian-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "$(derive)"
if derive --present; then
    echo "deb-src entries: another release's deb-src line was taken for this release's" >&2
    exit 1
fi
echo "deb-src http://mirror.example/debian bookworm main" >>"$work/apt/sources.list"
derive --present || { echo "deb-src entries: the configured deb-src line was not seen" >&2; exit 1; }
echo "The deb-src entries follow the machine's own deb entries."

TOVALUNE_WIN_CACHE="$work/empty/cache" "$here/build.sh" --check "$work/build"

# The setup program's script, against a package folder of the same shape: a nested
# plugin folder, the icon the setup shows, a stand-in for the program.
package="$work/package/tovalune-0.0.0-win64"
mkdir -p "$package/platforms"
printf 'MZ' >"$package/tovalune.exe"
printf 'MZ' >"$package/platforms/qwindows.dll"
cp "$here/../../resources/3232.ico" "$here/../../LICENSE" "$package/"
"$here/make-setup.sh" "$package" "$work/package/tovalune-0.0.0-win64-setup.exe" 0.0.0 "Tovalune check"
[ "$(head -c 2 "$work/package/tovalune-0.0.0-win64-setup.exe")" = MZ ] ||
    { echo "makensis made no Windows program" >&2; exit 1; }
echo "The setup program's script compiles."
