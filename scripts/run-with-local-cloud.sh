#!/usr/bin/env bash
# `make run`: starts the program against the local stand-in of the cloud service (state in
# <build>/local-cloud/) and stops the stand-in when the program ends, Ctrl-C included.
# With QUILLMARSH_API_BASE_URL set, the program talks to that service and no stand-in runs.
set -euo pipefail
build_dir=${1:-build}
program="$build_dir/Quillmarsh"

if [ -n "${QUILLMARSH_API_BASE_URL:-}" ]; then
    exec "$program"
fi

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
