#!/usr/bin/env bash
# Runs `answer` with empty standard input RUNS times (default 1000). Every run must build the peer
# connection, read the empty path, and end with exit status 1 and exactly one Error line; a crash
# in shut-down would show as another status or a missing line.
#   tests/stress/empty_answer.sh PROGRAM [RUNS]
set -u
program=$(realpath "$1")
runs=${2:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
bad=0
for ((i = 1; i <= runs; i++)); do
  TAVRIN_STUN_HOST=stun.invalid "$program" answer </dev/null >out.txt 2>err.txt
  status=$?
  lines=$(grep -c '' err.txt)
  if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q '^Error: ' err.txt; then
    bad=$((bad + 1))
    echo "run $i: exit $status, $lines lines on standard error: $(head -c 300 err.txt)"
  fi
done
echo "$((runs - bad)) passed, $bad failed"
[ "$bad" -eq 0 ]
