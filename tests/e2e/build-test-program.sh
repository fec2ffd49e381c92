#!/bin/sh
# Builds the test edition of the program: the automation switch compiled in,
# and the service address pointing at a loopback HTTPS stand-in whose
# certificate (made here, never committed) the test edition trusts.
set -eu
cd "$(dirname "$0")/../.."
OUT=build-e2e
PORT="${ORVANE_E2E_PORT:-47391}"
mkdir -p "$OUT/tls"
if [ ! -f "$OUT/tls/cert.pem" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$OUT/tls/key.pem" -out "$OUT/tls/cert.pem" 2>/dev/null
fi
cmake -S . -B "$OUT" -DCMAKE_BUILD_TYPE=Release -DORVANE_TEST_HOOKS=ON \
  -DORVANE_TEST_CERT="$PWD/$OUT/tls/cert.pem" \
  -DORVANE_SERVICE_BASE="https://localhost:$PORT" -DORVANE_TEST_RELAY_STALL_SECONDS=3 >/dev/null
cmake --build "$OUT" -j"$(nproc)" --target orvane-voice-assistant
