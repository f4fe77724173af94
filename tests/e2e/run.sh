#!/usr/bin/env bash
# Runs whole-program tests against build/tavrin, headless: a private X server
# (Xvfb), a private D-Bus session and an unlocked gnome-keyring, so the program's
# clipboard and credential store work without touching the user's own.
#
#   tests/e2e/run.sh [test files...]     (default: every tests/e2e/*.test.mjs)
set -euo pipefail

e2e_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$e2e_dir/../.." && pwd)"

if [ -z "${TAVRIN_E2E_INNER:-}" ]; then
    cd "$root"
    if [ ! -x build/tavrin ]; then
        echo "build/tavrin is missing: run scripts/setup.sh first" >&2
        exit 1
    fi
    if [ $# -eq 0 ]; then
        set -- tests/e2e/*.test.mjs
    fi
    # Each run keeps its logs and the program's fresh home folders in a folder of
    # its own (runs may overlap), removed when every test passed.
    mkdir -p "$e2e_dir/.artifacts"
    artifacts="$(mktemp -d "$e2e_dir/.artifacts/run-XXXXXX")"
    status=0
    TAVRIN_E2E_ARTIFACTS="$artifacts" TAVRIN_E2E_INNER=1 \
        xvfb-run -a -s "-screen 0 1600x1000x24" \
        dbus-run-session -- "$0" "$@" || status=$?
    if [ "$status" -eq 0 ]; then
        rm -rf "$artifacts"
    else
        echo "Logs, homes and hook files of this run: $artifacts" >&2
    fi
    exit "$status"
fi

# Inside the private X server and D-Bus session from here on.
cd "$root"
artifacts="$TAVRIN_E2E_ARTIFACTS"

# The keyring daemon keeps its keyrings under its own home: give it a fresh one so
# the run never sees or changes the user's real keyring. Unlocking a keyring home
# that has none creates the default "login" collection with this password (an
# empty one creates nothing, and every store would then ask a prompter).
keyring_home="$artifacts/keyring-home"
mkdir -p "$keyring_home"
keyring_env="$(printf 'tavrin-e2e' | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/.local/share" \
    gnome-keyring-daemon --unlock --components=secrets 2>"$artifacts/keyring.log")"
while IFS= read -r line; do
    case "$line" in
        *=*) export "${line?}" ;;
    esac
done <<<"$keyring_env"

# The daemon leaves by itself when the private D-Bus session ends. It claims the
# Secret Service name just after it detaches; wait for that, or the first client
# would have D-Bus start a second daemon.
for _ in $(seq 50); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q 'boolean true'; then
        break
    fi
    sleep 0.1
done

# Prove that the Secret Service works before any test relies on it.
probe="keyring-probe-$$"
printf '%s' "$probe" | secret-tool store --label="Tavrin test probe" tavrin-probe "$probe"
if [ "$(secret-tool lookup tavrin-probe "$probe")" != "$probe" ]; then
    echo "The test keyring does not store secrets; see $artifacts/keyring.log" >&2
    exit 1
fi
secret-tool clear tavrin-probe "$probe"

node_flags=(--test --test-reporter=spec)
# A test that hangs fails after this long instead of stalling the whole run.
if node --help 2>/dev/null | grep -q -- '--test-timeout'; then
    node_flags+=(--test-timeout=180000)
fi
if node --help 2>/dev/null | grep -q -- '--test-concurrency'; then
    node_flags+=(--test-concurrency=1)
    node "${node_flags[@]}" "$@"
else
    # Older node runs test files in parallel; the program and the clipboard are
    # shared, so run the files one by one.
    status=0
    for file in "$@"; do
        node "${node_flags[@]}" "$file" || status=1
    done
    exit "$status"
fi
