#!/usr/bin/env bash
# Runs a test on a private session bus with its own unlocked keyring, so the secure
# store is exercised for real without touching the user's keyring: the keyring daemon
# gets a throw-away home, data and runtime folder. An empty password leaves the new
# login keyring uncreated (the daemon then waits for a prompt), so a fixed one is used.
set -euo pipefail
keyring_home=$(mktemp -d "${TMPDIR:-/tmp}/quillmarsh-keyring-XXXXXX")
trap 'rm -rf "$keyring_home"' EXIT
mkdir -p "$keyring_home/.local/share" "$keyring_home/runtime"
chmod 700 "$keyring_home/runtime"
export HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/.local/share" XDG_RUNTIME_DIR="$keyring_home/runtime"
dbus-run-session -- bash -c '
    printf "quillmarsh-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    "$@"
' bash "$@"
