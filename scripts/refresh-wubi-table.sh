#!/bin/sh
# Copies the Wubi-86 dictionary of Debian's rime-data-wubi package, unchanged, into
# resources/wubi86.txt. Installs the package first when the dictionary is missing.
# Running it again only copies the same bytes again.
set -eu

source_file=/usr/share/rime-data/wubi86.dict.yaml
repo_dir=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
target_file="$repo_dir/resources/wubi86.txt"

if [ ! -f "$source_file" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update
        apt-get install -y rime-data-wubi
    else
        sudo apt-get update
        sudo apt-get install -y rime-data-wubi
    fi
fi

if cmp -s "$source_file" "$target_file"; then
    echo "resources/wubi86.txt is already up to date."
else
    cp "$source_file" "$target_file"
    echo "resources/wubi86.txt refreshed from $source_file."
fi
echo "rime-data-wubi $(dpkg-query -W -f='${Version}' rime-data-wubi 2>/dev/null || echo '(version unknown)')"
