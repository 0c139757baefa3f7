#!/usr/bin/env bash
# Checks scripts/show-sanitizer-reports.sh on report folders of its own: a folder without a report
# passes, and an AddressSanitizer report or an UndefinedBehaviorSanitizer report without a summary
# line (as the run-time writes it beside AddressSanitizer) fails and is shown under its file's name.
set -u
scan=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
failures=0

expect() { # <expected exit code> <text the output holds, or ""> <name of the case>
    local output code
    output=$(bash "$scan" "$folder")
    code=$?
    if [ "$code" != "$1" ] || { [ -n "$2" ] && [[ "$output" != *"$2"* ]]; }; then
        echo "FAILED: $3 (exit code $code, output: $output)"
        failures=$((failures + 1))
    fi
}

expect 0 "" "an empty folder"
printf 'a test wrote no report\n' > "$folder/quiet.test.101"
expect 0 "" "a file without a report"
printf 'child.cpp:8:25: runtime error: signed integer overflow\n    #0 0x1 in main child.cpp:8\n' \
    > "$folder/child.test.ubsan.102"
expect 1 "== Sanitizer report of the test child.test.ubsan.102" "an UndefinedBehaviorSanitizer report"
rm "$folder/child.test.ubsan.102"
printf '==103==ERROR: LeakSanitizer: detected memory leaks\nSUMMARY: AddressSanitizer: 8 byte(s) leaked\n' \
    > "$folder/leaky.test.103"
expect 1 "SUMMARY: AddressSanitizer" "a LeakSanitizer report"
exit $((failures > 0))
