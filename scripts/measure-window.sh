#!/usr/bin/env bash
# Figures for the launcher as a program, against xmessage on the same X server
# in the same run: time from start to window mapped (median of runs), peak
# resident memory, stripped size, and the shared libraries it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-15}

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target brenvale startup_probe >/dev/null
source scripts/with-display.sh

demo=$(mktemp -d)
trap 'rm -rf "$demo"; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
cp -r examples/demo/. "$demo/"
strip -o "$demo/brenvale" build/brenvale

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
measure() {  # NAME COMMAND...: prints "median_ms max_hwm_kb"
  local name=$1; shift
  local times=() hwm=0
  for _ in $(seq "$runs"); do
    out=$(build/startup_probe "$name" "$@")
    times+=("$(sed -E 's/ms=([0-9.]+).*/\1/' <<<"$out")")
    h=$(sed -E 's/.*hwm_kb=([0-9]+)/\1/' <<<"$out")
    [ "$h" -gt "$hwm" ] && hwm=$h
  done
  echo "$(printf '%s\n' "${times[@]}" | median) $hwm"
}

read -r b_ms b_kb < <(measure Brenvale "$demo/brenvale")
read -r x_ms x_kb < <(measure xmessage xmessage -center "Hello")
size=$(stat -c %s "$demo/brenvale")
fltk=$(ldd "$demo/brenvale" | grep -ci fltk || true)

printf '%-46s %12s %12s\n' "" "brenvale" "xmessage"
printf '%-46s %12s %12s\n' "start to window mapped (ms, median of $runs)" "$b_ms" "$x_ms"
printf '%-46s %12s %12s\n' "peak resident memory (kB)" "$b_kb" "$x_kb"
printf '%-46s %12s\n' "stripped binary (bytes)" "$size"
printf '%-46s %12s\n' "FLTK shared libraries needed" "$fltk"

ok=1
awk -v b="$b_ms" -v x="$x_ms" 'BEGIN {exit !(b <= x)}' || { echo "FAIL: slower to start than xmessage"; ok=0; }
[ "$b_kb" -le 12288 ] || { echo "FAIL: peak resident memory over 12 MB"; ok=0; }
[ "$size" -le 1572864 ] || { echo "FAIL: stripped binary over 1.5 MB"; ok=0; }
[ "$fltk" -eq 0 ] || { echo "FAIL: needs an FLTK shared library"; ok=0; }
[ "$ok" -eq 1 ] && echo "all targets met"
