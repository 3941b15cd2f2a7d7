#!/usr/bin/env bash
# Accepting into a contacts store on a full file system, and on a read-only one: the run ends with
# one error line, the file system's, prints no relationship lines and leaves nothing in the store
# (no partly written file, no temporary file); once there is room, or the store is writable again,
# the same accept succeeds. The store is a one-page tmpfs mounted in a private mount namespace
# (root only; 77 = skipped).
set -euo pipefail
program=$1
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: needs root for a private mount namespace"; exit 77; }
signer=$(dirname "$0")/../../tools/introduction_signer.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export TAVRIN_INTRODUCTION_PUBLIC_KEY=$(/usr/bin/python3 "$signer" keygen "$work/authority.pem")
/usr/bin/python3 "$signer" issue "$work/authority.pem" seat-a --lifetime 600 >"$work/intro.json"
export PROGRAM="$program" WORK="$work"

# case  the error line of the first run
while read -r case error_line; do
  rm -rf "$work/b" "$work"/run-*
  mkdir -p "$work/b/Tavrin/Contacts"
  echo '{"seat_id":"seat-b"}' >"$work/b/Tavrin/seat.json"
  export LOCALAPPDATA="$work/b" CASE="$case"
  unshare --mount --propagation private bash -c '
      contacts="$WORK/b/Tavrin/Contacts"
      mount -t tmpfs -o size=4k tmpfs "$contacts"
      if [ "$CASE" = full ]; then
        head -c 4096 /dev/zero >"$contacts/filler" 2>/dev/null || true
      else
        mount -o remount,ro "$contacts"
      fi
      for run in first again; do
        set +e
        "$PROGRAM" accept "$WORK/intro.json" >"$WORK/run-$run.out" 2>"$WORK/run-$run.err"
        echo $? >"$WORK/run-$run.status"
        set -e
        ls -A "$contacts" | grep -vx filler >"$WORK/run-$run.listing" || true
        if [ "$CASE" = full ]; then rm -f "$contacts/filler"; else mount -o remount,rw "$contacts"; fi
      done
      umount "$contacts"' </dev/null

  fail() {
    echo "FAILED ($case): $*"
    for f in "$work"/run-*; do echo "--- ${f##*/}"; cat "$f"; done
    exit 1
  }
  [ "$(cat "$work/run-first.status")" = 1 ] || fail "exit status $(cat "$work/run-first.status")"
  [ "$(cat "$work/run-first.err")" = "$error_line" ] || fail "unexpected error line"
  grep -qx 'ROLE=accept' "$work/run-first.out" || fail "no role line"
  ! grep -q '^RELATIONSHIP_\|^CONTACT_RELATIONSHIP' "$work/run-first.out" || fail "relationship lines printed"
  [ ! -s "$work/run-first.listing" ] || fail "the store holds: $(cat "$work/run-first.listing")"

  [ "$(cat "$work/run-again.status")" = 0 ] || fail "the accept after room was made failed"
  grep -qx 'CONTACT_RELATIONSHIP_ESTABLISHED=TRUE' "$work/run-again.out" || fail "no relationship established"
  grep -qx 'contact-[0-9a-f]\{32\}\.json' "$work/run-again.listing" && [ "$(wc -l <"$work/run-again.listing")" = 1 ] ||
    fail "the store after the second accept holds: $(cat "$work/run-again.listing")"
  echo "$case contacts store: PASS (nothing left, then accepted)"
done <<'EOF'
full Error: No space left on device (os error 28)
read-only Error: Read-only file system (os error 30)
EOF
