#!/usr/bin/env bash
# Accepting into a contacts store on a full file system: the run ends with the file system's
# error, prints no relationship lines, and the partly written file stays. The store is a
# one-page tmpfs mounted in a private mount namespace (root only; 77 = skipped).
set -euo pipefail
program=$1
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: needs root for a private mount namespace"; exit 77; }
signer=$(dirname "$0")/../../tools/introduction_signer.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export TAVRIN_INTRODUCTION_PUBLIC_KEY=$(/usr/bin/python3 "$signer" keygen "$work/authority.pem")
/usr/bin/python3 "$signer" issue "$work/authority.pem" seat-a --lifetime 600 >"$work/intro.json"
mkdir -p "$work/b/Tavrin/Contacts"
echo '{"seat_id":"seat-b"}' >"$work/b/Tavrin/seat.json"
export LOCALAPPDATA="$work/b" PROGRAM="$program" WORK="$work"

unshare --mount --propagation private bash -c '
    contacts="$WORK/b/Tavrin/Contacts"
    mount -t tmpfs -o size=4k tmpfs "$contacts"
    head -c 4096 /dev/zero >"$contacts/filler" 2>/dev/null || true
    set +e
    "$PROGRAM" accept "$WORK/intro.json" >"$WORK/out" 2>"$WORK/err"
    echo $? >"$WORK/status"
    ls "$contacts" >"$WORK/listing"
    stat -c %s "$contacts"/contact-*.json >"$WORK/size" 2>/dev/null
    umount "$contacts"'

fail() { echo "FAILED: $*"; echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; exit 1; }
[ "$(cat "$work/status")" = 1 ] || fail "exit status $(cat "$work/status")"
[ "$(cat "$work/err")" = "Error: No space left on device (os error 28)" ] || fail "unexpected error line"
grep -qx 'ROLE=accept' "$work/out" || fail "no role line"
! grep -q '^RELATIONSHIP_\|^CONTACT_RELATIONSHIP' "$work/out" || fail "relationship lines printed"
grep -q '^contact-[0-9a-f]\{32\}\.json$' "$work/listing" || fail "the partly written file is gone: $(cat "$work/listing")"
echo "full contacts store: PASS (partly written file of $(cat "$work/size") bytes kept)"
