#!/usr/bin/env bash
# How often a quick jump and press opens the wrong entry: the real launcher
# under openbox, on a machine loaded with busy processes of this script's own
# (LOAD of them, default half the cores). Hover one entry, wait, jump straight
# to another and press at once; TRIES (default 100) for each range of the wait.
# Prints, for 20-80 ms and for 50-110 ms, the tries that opened another entry
# than the one pressed, or none.
set -euo pipefail
cd "$(dirname "$0")/.."
tries=${TRIES:-100}
load=${LOAD:-$(( $(nproc) / 2 ))}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j3 --target brenvale brenvale_e2e_tests >/dev/null
# A virtual X server of our own, or the running one BRENVALE_DISPLAY names.
own_display=1
source scripts/with-display.sh
start_window_manager

busy=()
stop_load() {
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${busy[@]}"; do wait "$p" 2>/dev/null || true; done
  busy=()
}
trap 'stop_load; stop_display' EXIT
for _ in $(seq 1 "$load"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done

for range in 20-80 50-110; do
  BRENVALE_JUMP_TRIES=$tries BRENVALE_JUMP_MS=$range build/tests/brenvale_e2e_tests \
    --gtest_filter='EndToEnd.AQuickJumpAndPressOpensTheEntryUnderThePointer' 2>&1 |
    grep '^jump and press' || echo "jump and press, $range ms: the test did not run"
done
