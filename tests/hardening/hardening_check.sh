#!/usr/bin/env bash
# hardening_check.sh PROGRAM: devscripts' hardening-check on PROGRAM, which must answer "yes" on every
# line (a line that says "unknown" fails too). Prints what hardening-check printed.
set -euo pipefail
program=$1
report=$(hardening-check --color=never "$program" 2>&1) || true
echo "$report"
checks=$(tail -n +2 <<<"$report")
[ -n "$checks" ] || { echo "hardening-check printed no checks"; exit 1; }
not_yes=$(grep -v ': yes' <<<"$checks" || true)
if [ -n "$not_yes" ]; then
  echo "not hardened:"
  echo "$not_yes"
  exit 1
fi
