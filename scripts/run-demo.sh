#!/usr/bin/env bash
# Installs what is missing, builds the launcher, puts it into a fresh copy of
# the demo distribution folder and starts it there.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target brenvale

demo=build/demo
rm -rf "$demo"
cp -r examples/demo "$demo"
strip -o "$demo/brenvale" build/brenvale
echo "Starting $demo/brenvale"
exec "$demo/brenvale"
