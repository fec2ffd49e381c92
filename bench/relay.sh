#!/bin/sh
# A relayed 64 MiB body from a loopback server: wall time and peak memory of
# hl_fetch beside `curl -o /dev/null` of the same address in the same run,
# then Base64 throughput beside memcpy.
#   bench/relay.sh [build-folder] [runs]   (default: build, configured as Release if new; 5 runs)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
body=67108864
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
echo "build type: $(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
cmake --build "$build" -j2 --target relay_bench >/dev/null

work=$(mktemp -d)
fifo="$work/stdin"
mkfifo "$fifo"
/usr/bin/python3 "$root/shell/tests/support/wire_server.py" "$work" <"$fifo" >"$work/ports" &
server=$!
exec 3>"$fifo"  # the server runs until this is closed
cleanup() { exec 3>&-; wait "$server" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
while [ ! -s "$work/ports" ]; do sleep 0.1; done
port=$(sed 's/.*"http": \([0-9]*\).*/\1/' "$work/ports")
url="http://127.0.0.1:$port/size/$body"

curl -s -o /dev/null "$url"  # warm the server's copy of the body
curl_times=""
i=0
while [ $i -lt "$runs" ]; do
    curl_times="$curl_times $(curl -s -o /dev/null -w '%{time_total}' "$url")"
    i=$((i + 1))
done
curl_median=$(echo $curl_times | tr ' ' '\n' | sort -n | sed -n "$(( (runs / 2) + 1 ))p")
echo "curl -o /dev/null: median ${curl_median} s over $runs runs ($body bytes)"

out=$("$build/bench/relay_bench" "$url" "$runs")
# The same body without a length (chunked), as many services send it.
chunked_url="http://127.0.0.1:$port/chunked/$body"
chunked=$("$build/bench/relay_bench" "$chunked_url" "$runs" relay-only)
echo "chunked, curl -o /dev/null: $(curl -s -o /dev/null -w '%{time_total}' "$chunked_url") s"
echo "chunked, $(echo "$chunked" | grep 'wall time')"
echo "$out" | grep -v '^RELAY_'
relay_median=$(echo "$out" | sed -n 's/^RELAY_MEDIAN_S=//p')
growth=$(echo "$out" | sed -n 's/^RELAY_PEAK_GROWTH_KIB=//p')
awk -v r="$relay_median" -v c="$curl_median" -v g="$growth" -v b="$body" 'BEGIN {
    ratio = r / c; mem = g * 1024 / b
    printf "relay / curl time: %.2f  [target <= 2: %s]\n", ratio, ratio <= 2 ? "met" : "MISSED"
    printf "peak memory growth / body size: %.2f  [target <= 3: %s]\n", mem, mem <= 3 ? "met" : "MISSED"
}'
