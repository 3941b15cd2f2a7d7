#!/usr/bin/env bash
# The manual page must format without a single warning: groff with every warning on, and mandoc's
# checker at its strictest. Either tool that is installed is run; with neither the test is
# skipped (77).
set -uo pipefail
page=$1
ran=0
failed=0
check() {  # name, command...
    local name=$1 out status
    shift
    out=$("$@" 2>&1)
    status=$?
    if [ $status -ne 0 ] || [ -n "$out" ]; then
        echo "$name (exit $status):"
        echo "$out"
        failed=1
    fi
    ran=1
}
command -v groff >/dev/null && check groff groff -man -ww -z "$page"
command -v mandoc >/dev/null && check mandoc mandoc -T lint -W style "$page"
[ $ran -eq 1 ] || { echo "neither groff nor mandoc is installed"; exit 77; }
exit $failed
