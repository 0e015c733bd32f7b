#!/usr/bin/env bash
# Makes the certificates of the mail tests in folder $1: a test CA (ca.pem),
# a server certificate for 127.0.0.1 and localhost signed by it (server.pem,
# server.key), and an unrelated CA (other-ca.pem) that signed nothing here.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
for ca in ca other-ca; do
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca.key" -out "$ca.pem" -days 2 \
    -subj "/CN=Dravix test $ca" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
done
openssl req -new -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 \
  -extfile server.ext 2>/dev/null
