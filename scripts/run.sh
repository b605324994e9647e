#!/usr/bin/env bash
# Installs what is needed, builds Tovalune and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DTOVALUNE_BUILD_TESTS=OFF

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Tovalune is built (build-release/tovalune), but this machine has no display:" >&2
    echo "there is no screen to show its window on. Start it from a desktop session," >&2
    echo "or inside a virtual one: xvfb-run build-release/tovalune" >&2
    exit 1
fi
exec build-release/tovalune
