#!/usr/bin/env bash
# Sets up and builds Tavrin when needed, then starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

./scripts/setup.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
Tavrin is built (build/tavrin) but there is no display to show its window:
neither DISPLAY nor WAYLAND_DISPLAY is set.
  - On a desktop, run ./run.sh from a terminal inside your graphical session.
  - Over SSH, connect with X forwarding (ssh -X) and run it again.
  - For a headless check that it starts, run: xvfb-run -a ./run.sh (Ctrl+C ends it)
MSG
    exit 2
fi

exec ./build/tavrin "$@"
