#!/bin/sh
# Start-up benchmark: our program against a minimal reference window that
# shows the same inbox page with the same engine (GTK 3 + WebKitGTK 4.1,
# reference.c: every WebKit setting at its default). Prints, per run and as
# medians, the time from exec to the inbox page's first script running, and
# the summed memory (RSS and PSS from /proc/<pid>/smaps_rollup) of each
# program's whole process tree: its own process, WebKitWebProcess,
# WebKitNetworkProcess and any sandbox helpers.
#
# How "the page's first script runs" is seen from outside, unchanged program:
# with an access key in local storage ("orva-key") the page's script sends
# its calls request as it starts. Our program is built in Release (own build
# folder) with its service address pointing at a loopback stand-in; the page
# fetches it cross-origin, so the first thing to arrive is the CORS preflight,
# and its arrival time minus the time just before exec is the figure. The
# reference loads the same staged page (the build's copy, configured service
# address written in) from a second loopback server, so its fetch is
# cross-origin too and is timed by the same stand-in in the same way.
# The key: seed.c stores it once, untimed, in our program's data folder
# through the same engine, for the same origin and with the data manager
# built as the program builds it -- what a user who entered the key earlier
# leaves behind. The reference sets it with a document-start script.
# Each program runs with its own temporary HOME, XDG_DATA_HOME,
# XDG_CACHE_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR, kept across its runs
# (a returning user's start), under its own Xvfb display with openbox. One
# untimed start each warms the caches and checks the key; then the timed
# starts alternate in order. Memory is read SETTLE seconds after the calls
# reply was served, when the page shows the calls.
#
# Usage: sh bench/startup/run.sh   (RUNS=9 SETTLE=3 API_PORT=47411 PAGE_PORT=47412 BUILD=build-bench)
# Exit status 1 when a target (time <= 1.1x, PSS <= 0.75x the reference) is not met.
set -eu
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${BUILD:-build-bench}
RUNS=${RUNS:-9}
SETTLE=${SETTLE:-3}
API_PORT=${API_PORT:-47411}
PAGE_PORT=${PAGE_PORT:-47412}
OUT=$ROOT/$BUILD/bench-startup
mkdir -p "$OUT"

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
  -DORVANE_SERVICE_BASE="http://127.0.0.1:$API_PORT" >/dev/null
cmake --build "$BUILD" -j2 --target orvane-voice-assistant >/dev/null
FLAGS=$(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
# shellcheck disable=SC2086
gcc -O2 -Wall -o "$OUT/reference" bench/startup/reference.c $FLAGS
# shellcheck disable=SC2086
gcc -O2 -Wall -o "$OUT/seed" bench/startup/seed.c $FLAGS
IDENTIFIER=$(sed -n 's/^ORVANE_IDENTIFIER:STRING=//p' "$BUILD/CMakeCache.txt")

python3 bench/startup/driver.py \
  --program "$BUILD/shell/orvane-voice-assistant" \
  --reference "$OUT/reference" --seed "$OUT/seed" \
  --web "$BUILD/shell/web" --identifier "$IDENTIFIER" \
  --api-port "$API_PORT" --page-port "$PAGE_PORT" \
  --runs "$RUNS" --settle "$SETTLE" --log "$OUT/log.txt"
