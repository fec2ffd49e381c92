#!/bin/sh
# Builds and runs every test: native unit tests, page and script tests in
# Chromium, and the end-to-end tests of the real window under Xvfb.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
JOBS=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$JOBS"
ctest --test-dir build --output-on-failure -j"$JOBS"
node --test tests/page/ tests/script/
sh tests/e2e/build-test-program.sh
node --test --test-concurrency=1 tests/e2e/
