#!/usr/bin/env bash
# The local demo: two seats on this machine meet through a local introduction authority, then
# hold an audio call through hand-carried signal files. Nothing leaves this machine.
set -uo pipefail
program=$(realpath "${1:?program path}")
tools=$(dirname "$(realpath "$0")")
work=$(mktemp -d /tmp/tavrin-demo.XXXXXX)
authority_pid=""
cleanup() {
    [ -n "$authority_pid" ] && kill "$authority_pid" 2>/dev/null && wait "$authority_pid" 2>/dev/null
}
trap cleanup EXIT

step() { printf '\n### %s\n' "$*"; }
run() {  # run <label> <command...>: shows the command's output and its exit status
    "$@"
    local status=$?
    echo "(exit status $status)"
    return $status
}

step "Starting a local introduction authority (HTTPS on 127.0.0.1, self-signed certificate; it answers only seats with a certificate from its client CA)"
/usr/bin/python3 "$tools/introduction_authority.py" --state-dir "$work/authority" --require-seat-certificate \
    >"$work/authority.out" 2>&1 &
authority_pid=$!
for _ in $(seq 100); do [ -s "$work/authority/authority.json" ] && break; sleep 0.1; done
read -r url public_key ca_file < <(/usr/bin/python3 -c '
import json, sys
a = json.load(open(sys.argv[1]))
print(a["url"], a["public_key"], a["ca_file"])' "$work/authority/authority.json") || { echo "authority did not start"; exit 1; }
echo "authority: $url  public key: $public_key"

export TAVRIN_INTRODUCTION_SERVICE_URL="$url" TAVRIN_INTRODUCTION_PUBLIC_KEY="$public_key" TAVRIN_CA_FILE="$ca_file"
step "Enrolling two seats: seat.json, seat-cert.pem and seat-key.pem in each local store"
for seat in a b; do
    /usr/bin/python3 "$tools/introduction_authority.py" enrol --state-dir "$work/authority" \
        --store "$work/seat-$seat/Tavrin" --seat-id "seat-$seat" >/dev/null || { echo "enrolment failed"; exit 1; }
done
ls -l "$work/seat-a/Tavrin"
echo "seat A's local store: $work/seat-a   seat B's local store: $work/seat-b"

step "Seat A: introduction (fetch, verify and store this seat's signed introduction)"
LOCALAPPDATA="$work/seat-a" run "$program" introduction | tee "$work/introduction.out" || exit 1
json_path=$(sed -n 's/^INTRODUCTION_JSON_PATH=//p' "$work/introduction.out")
qr_path=$(sed -n 's/^INTRODUCTION_QR_PATH=//p' "$work/introduction.out")

step "Seat B: present seat A's introduction"
LOCALAPPDATA="$work/seat-b" run "$program" present "$json_path" || exit 1

step "Seat B: accept seat A's introduction"
LOCALAPPDATA="$work/seat-b" run "$program" accept "$json_path" || exit 1
echo "contact relationship stored:"
cat "$work"/seat-b/Tavrin/Contacts/*.json

step "Seat A's QR picture"
echo "$qr_path"
cleanup; authority_pid=""

step "An audio call between two seats on two NATed networks (operator played by the script)"
/usr/bin/python3 "$tools/demo_call.py" "$program"
