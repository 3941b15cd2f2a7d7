#!/bin/sh
# Makes a throwaway certificate authority and a code-signing certificate it issues, for a build
# that proves the signing step (CI):
#   signing_certificate.sh DIR
# writes DIR/ca.pem (the authority's certificate, for osslsigncode verify -CAfile),
# DIR/signing.p12 (the signing certificate, its key and the authority's certificate) and
# DIR/password (the PKCS#12 file's password, random). The keys never leave DIR.
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
umask 077
openssl rand -hex 24 >password
openssl req -x509 -newkey rsa:3072 -nodes -keyout ca.key -out ca.pem -days 2 -sha256 \
  -subj "/CN=tavrin-m47-k2d-e throwaway signing CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:3072 -nodes -keyout signing.key -out signing.csr \
  -subj "/CN=tavrin-m47-k2d-e throwaway code signing" 2>/dev/null
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
  "extendedKeyUsage=codeSigning" >signing.ext
openssl x509 -req -in signing.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -sha256 \
  -extfile signing.ext -out signing.pem 2>/dev/null
openssl pkcs12 -export -inkey signing.key -in signing.pem -certfile ca.pem -out signing.p12 \
  -passout file:password
rm -f ca.key signing.key signing.csr signing.ext signing.pem ca.srl
