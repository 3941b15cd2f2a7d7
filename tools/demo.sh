#!/usr/bin/env bash
# The local demo. Grows as the roles are built.
set -uo pipefail
program=${1:?program path}
"$program"
echo "(exit status $?)"
