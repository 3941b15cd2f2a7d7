#!/usr/bin/env bash
# The signer's command line as a local authority uses it: keygen, pubkey, issue and sign, each
# output handed to the built program, which must verify it.
set -euo pipefail
program=$1
signer=$(dirname "$0")/../../tools/introduction_signer.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

key=$(/usr/bin/python3 "$signer" keygen "$work/authority.pem")
[ "$(/usr/bin/python3 "$signer" pubkey "$work/authority.pem")" = "$key" ] || { echo "pubkey differs from keygen"; exit 1; }
[ ${#key} -eq 44 ] || { echo "public key is not 44 base64 characters: $key"; exit 1; }
export TAVRIN_INTRODUCTION_PUBLIC_KEY=$key

expect_verified() {  # file, expected seat
    out=$("$program" present "$1")
    grep -qx 'REMOTE_INTRODUCTION_VERIFIED=TRUE' <<<"$out" || { echo "$1 not verified: $out"; exit 1; }
    grep -qxF "REMOTE_SEAT_ID=$2" <<<"$out" || { echo "$1: wrong seat: $out"; exit 1; }
}

/usr/bin/python3 "$signer" issue "$work/authority.pem" seat-cli --lifetime 600 >"$work/issued.json"
expect_verified "$work/issued.json" seat-cli

now=$(date +%s)
cat >"$work/unsigned.json" <<JSON
{"introduction":{"schema":"tavrin-introduction-v1","introduction_id":"intro-cli","from_seat_id":"seat \"q\" é",
 "purpose":"establish-contact","issued_at_unix":$now,"expires_at_unix":$((now + 600)),"nonce":"n\u0001\\\\"},
 "alm_issuer_id":"alm-cli","seat_entitlement_id":"ent-cli","extra":[1]}
JSON
/usr/bin/python3 "$signer" sign "$work/authority.pem" --pretty <"$work/unsigned.json" >"$work/signed.json"
expect_verified "$work/signed.json" 'seat "q" é'
echo "signer command line: PASS"
