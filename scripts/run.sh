#!/bin/sh
# Builds and starts the program. Without a display it runs under Xvfb and
# saves a screenshot to out/screenshot.png after a few seconds.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target orvane-voice-assistant
BIN=build/shell/orvane-voice-assistant
if [ -n "${DISPLAY:-}" ]; then
  exec "$BIN" "$@"
fi
mkdir -p out
# Xvfb picks a free display and writes its number once it accepts clients.
NUMBER_FILE=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$NUMBER_FILE" >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true; rm -f "$NUMBER_FILE"' EXIT
while [ ! -s "$NUMBER_FILE" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$NUMBER_FILE")"
openbox >/dev/null 2>&1 &
"$BIN" "$@" &
APP=$!
sleep "${SHOT_AFTER:-6}"  # a screenshot for people to look at, not a test
import -window root out/screenshot.png
echo "screenshot: out/screenshot.png (the program keeps running under Xvfb $DISPLAY; Ctrl+C ends it)"
wait $APP
