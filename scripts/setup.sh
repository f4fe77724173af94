#!/usr/bin/env bash
# Prepares a Debian 12 machine to build, run and test Tavrin, then builds it.
# Safe to run again: packages, npm modules and the build are only touched when
# something is missing or out of date, so a repeat run takes a few seconds.
#
#   scripts/setup.sh            (as root, or as a user who may use sudo)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

say() { printf '[setup] %s\n' "$*"; }

# Debian packages: compiler and build tools, the libraries the host links against,
# and what the headless test run needs (X server, D-Bus, keyring, clipboard reader,
# WebDriver, fonts for Chinese text and emoji).
packages=(
    build-essential cmake pkg-config
    libwebkit2gtk-4.1-dev libgtk-3-dev libsoup-3.0-dev libsecret-1-dev
    libsqlite3-dev nlohmann-json3-dev libgtest-dev libgmock-dev
    glib-networking librsvg2-common
    webkit2gtk-driver xvfb xauth xclip x11-utils
    gnome-keyring libsecret-tools dbus dbus-x11 at-spi2-core
    imagemagick fonts-noto-cjk fonts-noto-color-emoji ccache
    unicode-data poppler-utils
)

# Node.js 18 or newer runs the build scripts and the tests; Debian 12 ships 18.
# A newer one already on the machine is kept.
node_major() { node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0; }
if ! command -v node >/dev/null || [ "$(node_major)" -lt 18 ]; then
    packages+=(nodejs)
fi
if ! command -v npm >/dev/null; then
    packages+=(npm)
fi

is_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

missing=()
for p in "${packages[@]}"; do
    is_installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        sudo=()
    elif command -v sudo >/dev/null; then
        sudo=(sudo)
    else
        echo "[setup] These Debian packages are missing: ${missing[*]}" >&2
        echo "[setup] Run this script as root or install sudo." >&2
        exit 1
    fi
    say "installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}"
fi

# npm modules, pinned by package-lock.json; reinstalled only when the lock file
# changed since the last install (npm writes node_modules/.package-lock.json).
if [ ! -f node_modules/.package-lock.json ] ||
   [ package-lock.json -nt node_modules/.package-lock.json ]; then
    say "npm ci"
    npm ci --no-audit --no-fund
fi

say "building"
# ccache, where installed, lets another checkout (a worktree, a fresh clone) reuse
# what was compiled before; paths are hashed relative to the checkout.
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build -j"$(nproc)"
say "ready: build/tavrin"
