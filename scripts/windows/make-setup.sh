#!/usr/bin/env bash
# Makes the Windows setup program from the package folder (the folder the zip holds) with
# makensis: packaging/windows/tovalune.nsi, warnings as errors.
# Usage: scripts/windows/make-setup.sh PACKAGE_FOLDER SETUP.exe VERSION PUBLISHER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
package="$(cd "$1" && pwd)"
setup="$(mkdir -p "$(dirname "$2")" && cd "$(dirname "$2")" && pwd)/$(basename "$2")"
version="$3"
publisher="$4"
[ -f "$package/tovalune.exe" ] || { echo "make-setup: no tovalune.exe in $package" >&2; exit 1; }
[ -n "$version" ] && [ -n "$publisher" ] || { echo "make-setup: no version or publisher" >&2; exit 1; }

# The list of what the setup puts in the program folder, files before the folder that
# holds them, in Windows' spelling. The setup leaves it beside the program: an upgrade
# and the uninstaller remove exactly these files, never the user's own.
list="$(mktemp)"
trap 'rm -f "$list"' EXIT
(cd "$package" && find . -mindepth 1 -depth \( -type d -printf '%P/\n' -o -printf '%P\n' \)) |
    tr / '\\' | sed 's/$/\r/' >"$list"

# Windows' file version has four numbers.
numeric="$(echo "$version" | grep -o '^[0-9]\+\(\.[0-9]\+\)\{0,3\}')"
while [ "$(echo "$numeric" | tr -cd . | wc -c)" -lt 3 ]; do numeric+=.0; done

makensis -V2 -WX -INPUTCHARSET UTF8 \
    "-DPACKAGE_DIR=$package" "-DFILE_LIST=$list" "-DSETUP_FILE=$setup" \
    "-DVERSION=$version" "-DVERSION_NUMBERS=$numeric" "-DPUBLISHER=$publisher" \
    "$source_dir/packaging/windows/tovalune.nsi"
