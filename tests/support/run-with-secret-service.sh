#!/usr/bin/env bash
# Runs a test on a private session bus with its own unlocked keyring, so the secure
# store is exercised for real without touching the user's keyring.
set -euo pipefail
exec dbus-run-session -- bash -c '
    printf "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"
' bash "$@"
