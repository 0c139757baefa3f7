#!/usr/bin/env bash
# Shows every sanitizer report in the folder given (sanitizer-reports/ of a `make sanitize` build,
# files named <test>.<pid> and <test>.ubsan.<pid>) under its file's name, and fails when there is one.
# AddressSanitizer and LeakSanitizer reports end with a "SUMMARY: " line; UndefinedBehaviorSanitizer
# reports of this run-time may have none, so their "runtime error: " lines count too.
set -u
folder=$1
status=0
for report in $(grep -l -E "^SUMMARY: |runtime error: " "$folder"/* 2>/dev/null); do
    echo "== Sanitizer report of the test $(basename "$report") (<test>.<pid>, <test>.ubsan.<pid>):"
    cat "$report"
    status=1
done
exit $status
