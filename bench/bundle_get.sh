#!/bin/sh
# Prints the nanoseconds per get("/orvane-voice-assistant/index.html")
# (lookup and decompression) and the size of the program file.
#   bench/bundle_get.sh [build-folder]   (default: build, configured as Release if new)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
echo "build type: $(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
cmake --build "$build" -j2 --target bundle_get_bench >/dev/null
"$build/bench/bundle_get_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.5
program="$build/shell/orvane-voice-assistant"
if [ -f "$program" ]; then
    echo "program file: $(stat -c %s "$program") bytes ($program)"
else
    echo "program file: not built yet ($program)"
fi
