#!/usr/bin/env bash
# Builds everything and runs every test: the logic tests, and the window tests
# under a virtual X server when no display is at hand.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRENVALE_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

source scripts/with-display.sh
ctest --test-dir "$build" --output-on-failure -j2
