#!/usr/bin/env bash
# The program must never look for shared libraries in the folder it is started from: an
# empty, relative or "." entry in its RPATH/RUNPATH makes the loader search the working
# folder, where a planted library would run. Checks the build tree's executable and a
# copy installed from that build tree: every entry must be absolute or start at $ORIGIN.
# Usage: library_search_paths.sh BUILD_DIR BUILT_EXECUTABLE
set -euo pipefail
build_dir="$1"
built="$2"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
installed="$prefix/bin/$(basename "$built")"

failed=0
check() {
    local executable="$1" tag value entry
    [ -f "$executable" ] || { echo "missing: $executable"; failed=1; return; }
    while read -r tag value; do
        # An empty value, a leading or trailing ':' and '::' all stand for the working
        # folder.
        if [[ -z $value || $value == :* || $value == *: || $value == *::* ]]; then
            echo "$executable: $tag [$value] has an empty entry"
            failed=1
        fi
        IFS=':' read -ra entries <<<"$value"
        for entry in "${entries[@]}"; do
            case "$entry" in
            '' | /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
            *)
                echo "$executable: $tag entry '$entry' is relative to the working folder"
                failed=1
                ;;
            esac
        done
    done < <(readelf -d "$executable" |
        sed -nE 's/.*\((RPATH|RUNPATH)\)[^[]*\[(.*)\]$/\1 \2/p')
}

check "$built"
check "$installed"
if ((failed == 0)); then
    echo "no search path of $built or $installed leads to the working folder"
fi
exit "$failed"
