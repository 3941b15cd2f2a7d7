#!/usr/bin/env bash
# hardening_check.sh PROGRAM: devscripts' hardening-check on PROGRAM. Every check must answer "yes",
# but for two that a program with the Go engine linked in cannot show, each passed over for its
# reason:
# - Control flow integrity (--nocfprotection): the linker marks a program IBT/SHSTK only when every
#   object in it is, and Go's compiler emits no CET code (golang/go#66054), so the engine's Go
#   objects leave it unmarked although our C and C++ are built with -fcf-protection. Marking it by
#   force would promise landing pads the Go code lacks.
# - Stack clash protection may say "unknown": the check looks for the probing loop GCC emits only
#   around a frame or alloca larger than a few pages, and the program has none; the flag is given.
# Prints what hardening-check printed.
set -euo pipefail
program=$1
status=0
report=$(hardening-check --nocfprotection "$program" 2>&1) || status=$?
echo "$report"
checks=$(tail -n +2 <<<"$report")
[ -n "$checks" ] || { echo "hardening-check printed no checks"; exit 1; }
not_yes=$(grep -v -e ': yes' -e '^ Stack clash protection: unknown, no -fstack-clash-protection instructions found$' \
               -e '^ Control flow integrity: no, not found! (ignored)$' <<<"$checks" || true)
if [ "$status" -ne 0 ] || [ -n "$not_yes" ]; then
  echo "not hardened (hardening-check exit $status):"
  echo "$not_yes"
  exit 1
fi
