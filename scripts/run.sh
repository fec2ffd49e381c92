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
Xvfb :77 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true' EXIT
sleep 1
DISPLAY=:77 openbox >/dev/null 2>&1 &
DISPLAY=:77 "$BIN" "$@" &
APP=$!
sleep "${SHOT_AFTER:-6}"
DISPLAY=:77 import -window root out/screenshot.png
echo "screenshot: out/screenshot.png (the program keeps running under Xvfb :77; Ctrl+C ends it)"
wait $APP
