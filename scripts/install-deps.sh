#!/usr/bin/env bash
# Installs every Debian 12 package Tovalune needs to build, run, test, benchmark and
# fuzz. Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
    build-essential binutils cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
    nlohmann-json3-dev libyaml-cpp-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth xdotool x11-apps imagemagick
    fonts-noto-cjk
    # Rime itself, for the tests that deploy a schema and ask the engine for candidates,
    # and fcitx5 with its Rime engine, for the test of its deploy call on a private bus.
    librime-dev librime-bin rime-data-wubi
    fcitx5 fcitx5-rime dbus-daemon dbus-bin
    # Desktop entry and AppStream checks of the Linux package.
    appstream desktop-file-utils
    # The Windows scripts' quick check.
    shellcheck
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    else
        sudo=""
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
