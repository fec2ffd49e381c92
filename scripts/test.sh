#!/bin/sh
# Builds and runs every test: native unit tests (also built a second time with
# _GLIBCXX_ASSERTIONS, AddressSanitizer and UndefinedBehaviorSanitizer, where
# any finding fails the test), page and script tests in Chromium, and the
# end-to-end tests of the real window under Xvfb.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
JOBS=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$JOBS"
ctest --test-dir build --output-on-failure -j"$JOBS"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$JOBS"
ctest --test-dir build-sanitize --output-on-failure -j"$JOBS"
node --test tests/page/ tests/script/
sh tests/e2e/build-test-program.sh
node --test --test-concurrency=1 tests/e2e/
