#!/usr/bin/env bash
# `make run`: starts the program against the local stand-in of the cloud service (state in
# <build>/local-cloud/) and stops the stand-in when the program ends, Ctrl-C included.
# With QUILLMARSH_API_BASE_URL set, the program talks to that service and no stand-in runs.
# With a window already running, it starts nothing.
set -euo pipefail
build_dir=${1:-build}
program="$build_dir/Quillmarsh"

# A second window process only brings the running one to the front and ends, so nothing would
# run against the stand-in: say so and leave the running window as it is.
if "$program" status 2>/dev/null | grep -q '"app_running":true'; then
    echo "A Quillmarsh window already runs (perhaps the one started at login); make run starts nothing." >&2
    echo "It keeps the cloud service it was started with. End it with its power button, then run make run again." >&2
    exit 1
fi

if [ -n "${QUILLMARSH_API_BASE_URL:-}" ]; then
    echo "Starting the Quillmarsh window against $QUILLMARSH_API_BASE_URL; the window's power button or Ctrl+C ends it."
    exec "$program"
fi

echo "Starting the local cloud stand-in and the Quillmarsh window; the window's power button or Ctrl+C ends both."

data_dir="$build_dir/local-cloud"
mkdir -p "$data_dir"
address_file=$(mktemp)
"$build_dir/tools/local-cloud/quillmarsh-local-cloud" --data "$data_dir" >"$address_file" &
cloud_pid=$!
stop_cloud() {
    kill "$cloud_pid" 2>/dev/null || true
    wait "$cloud_pid" 2>/dev/null || true
    rm -f "$address_file"
}
trap stop_cloud EXIT
trap 'exit 130' INT TERM

# The stand-in prints its address as its first line once it listens.
for _ in $(seq 100); do
    [ -s "$address_file" ] && break
    kill -0 "$cloud_pid" 2>/dev/null || { echo "the local cloud stand-in did not start" >&2; exit 1; }
    sleep 0.1
done
base_url=$(head -n 1 "$address_file")
[ -n "$base_url" ] || { echo "the local cloud stand-in gave no address" >&2; exit 1; }
echo "Local cloud stand-in: $base_url (state in $data_dir)"

export QUILLMARSH_API_BASE_URL="$base_url/api/v1"
export QUILLMARSH_SIGNIN_BASE_URL="$base_url"
"$program"
