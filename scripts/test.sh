#!/usr/bin/env bash
# Builds everything and runs every test twice: as shipped, and again with
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the
# run; then cross-builds the Windows exe and tests it under Wine; then fuzzes
# the reader and whole sessions for about a minute each.
# Window tests run under a virtual X server when no display is at hand.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
source scripts/with-display.sh
jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBRENVALE_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j2

echo "== build and test with sanitizers"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVALE_WERROR=ON \
  -DBRENVALE_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j2

echo "== Windows build, tested under Wine"
scripts/win32-test.sh

echo "== fuzz"
scripts/fuzz.sh
