#!/usr/bin/env bash
# The Debian package as a user meets it: made by `cpack -G DEB` in BUILD_DIR (default: build), it
# is installed with apt-get, the installed program runs (the front end without a role, and
# `present` of a freshly signed introduction), the installed (stripped) program passes
# hardening-check, the installed authority explains itself and introduces an enrolled seat, man
# finds both pages, and after `apt-get purge` nothing of it is left. Needs root and changes the machine's packages; CI runs it after the tests.
#
#     tests/package/install_purge.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
name=tavrin-m47-k2d-e
program=/usr/bin/$name
authority=/usr/bin/$name-authority

fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "install_purge.sh needs root (it installs and purges a package)" >&2; exit 77; }
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'installed'; then
    fail "$name is already installed; purge it first (this test ends by purging it)"
fi

work=$(mktemp -d)
authority_pid=""
cleanup() {
    if [ -n "$authority_pid" ]; then kill "$authority_pid" 2>/dev/null; wait "$authority_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT

rm -f "$build"/"$name"_*.deb  # one made before a version change would be a second candidate
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G DEB in $build"; }
debs=("$build"/"$name"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one $name .deb in $build, found: ${debs[*]}"
deb=$(realpath "${debs[0]}")
echo "package: $deb"

# Recommends (zenity, xdg-utils) would bring a desktop's worth of packages; the checks below do
# not use them.
DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=300 --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install"; }
dpkg-query -L "$name" >"$work/files"
echo "installed: $(wc -l <"$work/files") paths"

[ "$(command -v "$name")" = "$program" ] || fail "$name on PATH is $(command -v "$name"), not $program"
depends=$(dpkg-query -W -f='${Depends}' "$name")
recommends=$(dpkg-query -W -f='${Recommends}' "$name")
for needed in libcurl4 libsodium23 libopus0 python3 python3-cryptography; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ "$recommends" = "zenity, xdg-utils" ] || fail "Recommends: $recommends"
for doc in README.md LICENSE THIRD_PARTY_NOTICES copyright changelog.gz; do
    [ -s "/usr/share/doc/$name/$doc" ] || fail "/usr/share/doc/$name/$doc missing"
done

# The front end without a role: the banner, the usage and one error line, exit status 1.
status=0
"$program" >"$work/out" 2>"$work/err" </dev/null || status=$?
[ $status -eq 1 ] || fail "no role: exit status $status"
head -n 1 "$work/out" | grep -qx 'TAVRIN_M47_P6_K2D_E=RUNNING' || fail "no role: no banner: $(cat "$work/out")"
head -n 1 "$work/err" | grep -qx 'USAGE:' || fail "no role: no usage: $(cat "$work/err")"
tail -n 1 "$work/err" | grep -q '^Error: .*"ROLE_REQUIRED"' || fail "no role: last line: $(tail -n 1 "$work/err")"

# present: an introduction signed by a fresh authority key verifies with that key, and with
# another authority's key it is refused.
signer=tools/introduction_signer.py
key=$(/usr/bin/python3 "$signer" keygen "$work/authority.pem")
other=$(/usr/bin/python3 "$signer" keygen "$work/other.pem")
/usr/bin/python3 "$signer" issue "$work/authority.pem" seat-package --lifetime 600 >"$work/introduction.json"
TAVRIN_INTRODUCTION_PUBLIC_KEY=$key "$program" present "$work/introduction.json" >"$work/out" 2>"$work/err" ||
    fail "present: exit status $?: $(cat "$work/err")"
grep -qx 'REMOTE_INTRODUCTION_VERIFIED=TRUE' "$work/out" || fail "present: not verified: $(cat "$work/out")"
grep -qx 'REMOTE_SEAT_ID=seat-package' "$work/out" || fail "present: seat: $(cat "$work/out")"
status=0
TAVRIN_INTRODUCTION_PUBLIC_KEY=$other "$program" present "$work/introduction.json" >"$work/out" 2>"$work/err" || status=$?
[ $status -eq 1 ] && grep -q '^Error: ' "$work/err" || fail "present with another key: exit status $status"
! grep -q 'REMOTE_INTRODUCTION_VERIFIED=TRUE' "$work/out" || fail "present with another key verified"

# The manual page where man looks, and readable.
page=$(man -w "$name") || fail "man -w $name found nothing"
[ "$page" = "/usr/share/man/man1/$name.1.gz" ] || fail "man -w $name: $page"
MANWIDTH=80 man "$name" 2>/dev/null | grep -q 'TAVRIN_INTRODUCTION_PUBLIC_KEY' || fail "man $name does not show the page"
echo "installed program, front end, present and manual page: PASS"

# The authority: on PATH, its help, its manual page, and a seat it enrolled is introduced.
[ "$(command -v "$name-authority")" = "$authority" ] || fail "$name-authority on PATH is $(command -v "$name-authority")"
"$authority" --help >"$work/out" 2>"$work/err" || fail "$authority --help: exit status $?: $(cat "$work/err")"
grep -q 'TAVRIN_INTRODUCTION_SERVICE_URL' "$work/out" && grep -q -- '--lifetime' "$work/out" ||
    fail "$authority --help: $(cat "$work/out")"
page=$(man -w "$name-authority") || fail "man -w $name-authority found nothing"
[ "$page" = "/usr/share/man/man1/$name-authority.1.gz" ] || fail "man -w $name-authority: $page"
MANWIDTH=80 man "$name-authority" 2>/dev/null | grep -q -- '--require-seat-certificate' || fail "man $name-authority does not show the page"
"$authority" enrol --state-dir "$work/auth" --store "$work/seat/Tavrin" --seat-id seat-package >/dev/null ||
    fail "$authority enrol"
"$authority" --state-dir "$work/auth" --require-seat-certificate >"$work/authority.out" 2>"$work/authority.err" &
authority_pid=$!
for _ in $(seq 300); do [ -s "$work/authority.out" ] && break; sleep 0.1; done
read -r url key ca < <(/usr/bin/python3 -c 'import json, sys; a = json.load(sys.stdin); print(a["url"], a["public_key"], a["ca_file"])' <"$work/authority.out") ||
    fail "the installed authority did not start: $(cat "$work/authority.err")"
LOCALAPPDATA=$work/seat TAVRIN_INTRODUCTION_SERVICE_URL=$url TAVRIN_INTRODUCTION_PUBLIC_KEY=$key TAVRIN_CA_FILE=$ca \
    "$program" introduction >"$work/out" 2>"$work/err" || fail "introduction from the installed authority: $(cat "$work/err")"
grep -qx 'SIGNED_INTRODUCTION_PERSISTED=PASS' "$work/out" || fail "introduction: $(cat "$work/out")"
kill "$authority_pid"; wait "$authority_pid" 2>/dev/null || true; authority_pid=""
echo "installed authority, its help, manual page and an introduction: PASS"

# Hardened as Debian's own packages are: hardening-check says "yes" on every line.
bash tests/hardening/hardening_check.sh "$program" || fail "hardening-check $program"
echo "installed program hardened: PASS"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 "$name" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get purge"; }
if dpkg-query -L "$name" >/dev/null 2>&1; then fail "dpkg still lists files of $name"; fi
state=$(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = not-installed ] || fail "after purge, $name is $state"
# Every file the package had is gone, and so is every directory that was its alone.
left=()
while IFS= read -r path; do
    if [ -d "$path" ]; then
        case $path in */"$name"|*/"$name"/*) left+=("$path") ;; esac
    elif [ -e "$path" ] || [ -L "$path" ]; then
        left+=("$path")
    fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
! command -v "$name" >/dev/null || fail "$name still on PATH: $(command -v "$name")"
echo "purged, nothing left: PASS"
