#!/usr/bin/env bash
# Figures for the launcher started cold from a slow medium: the demo folder
# served through a FUSE view (scripts/lib/medium-view.py) that costs every
# read its bytes at a throughput and every read that does not follow the one
# before a seek, mounted afresh for every run so that nothing is cached.
# Two settings: DVD-like (10 MB/s, 100 ms a seek) and stick-like (30 MB/s,
# 1 ms). For the launcher and a bare Xlib window on the same view, prints
# exec to viewable (median of RUNS, default 5), the bytes read from the
# medium, the separate reads, and the time the medium itself took for them
# (medians), against the targets:
#   - each page of the launcher read at most once, in at most 3 separate reads
#     with the setup file's;
#   - the window shown within 1.5 times one sequential read of the launcher
#     there (a seek and its bytes) plus one seek for the setup file.
# With READS=1 it also lists every read of one start on the DVD-like view,
# with the sections of the launcher's file each one covers. LAUNCHER=file
# measures that launcher (another build, stripped) in place of this build's.
# Exits 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
python=/usr/bin/python3  # the system's, which has python3-fusepy

scripts/install-deps.sh >/dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target brenvale startup_probe >/dev/null
# A virtual X server of our own, or the running one BRENVALE_DISPLAY names.
own_display=1
source scripts/with-display.sh

work=$(mktemp -d)
view_pid=
unmount() {
  if [ -n "$view_pid" ]; then
    fusermount -u "$work/mnt" 2>/dev/null || true
    wait "$view_pid" 2>/dev/null || true
    view_pid=
  fi
}
trap 'unmount; rm -rf "$work"; stop_display' EXIT
demo=$work/demo
mkdir -p "$demo" "$work/mnt"
cp -r examples/demo/. "$demo/"
if [ -n "${LAUNCHER:-}" ]; then
  cp "$LAUNCHER" "$demo/brenvale"
else
  strip -o "$demo/brenvale" build/brenvale
fi
cc -O2 -o "$demo/bare" scripts/lib/bare-window.c -lX11
size=$(stat -c %s "$demo/brenvale")

# One start on a fresh mount: prints "MS BYTES READS REREAD_BYTES MEDIUM_MS". With a
# RUNNER (sh), the runner starts the file, as a desktop starts autorun.sh.
start_once() {  # MB_PER_S SEEK_MS WINDOW_NAME FILE [RUNNER]
  local log=$work/reads.log out
  : >"$log"
  "$python" scripts/lib/medium-view.py "$demo" "$work/mnt" "$1" "$2" "$log" &
  view_pid=$!
  for _ in $(seq 100); do
    mountpoint -q "$work/mnt" && break
    sleep 0.05
  done
  mountpoint -q "$work/mnt" || { echo "the FUSE view did not mount" >&2; exit 1; }
  out=$(build/startup_probe "$3" ${5:-} "$work/mnt/$4")
  unmount
  echo "$(sed -E 's/ms=([0-9.]+).*/\1/' <<<"$out") $("$python" scripts/lib/medium-reads.py "$log")"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
column_median() { awk -v c="$1" '{print $c}' | median; }

ok=1
target() {  # MET TEXT
  if [ "$1" -eq 1 ]; then echo "met:    $2"; else echo "missed: $2"; ok=0; fi
}
met() { awk "BEGIN {exit !($1)}" && echo 1 || echo 0; }

printf 'stripped launcher: %s bytes; medians of %s starts, each on a fresh mount\n' "$size" "$runs"
# The time to the window is the medium's and the processor's; on a busy machine
# the processor's share grows, so the load is part of the figures.
printf 'load average before: %s\n\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-50s %12s %12s %10s %10s %10s\n' "" "exec to" "bytes read" "separate" "re-read" "medium"
printf '%-50s %12s %12s %10s %10s %10s\n' "" "viewable ms" "" "reads" "bytes" "busy ms"
checks=()
for view in "DVD-like:10:100" "stick-like:30:1"; do
  IFS=: read -r label rate seek <<<"$view"
  declare -A rows=()
  for _ in $(seq "$runs"); do
    rows[brenvale]+="$(start_once "$rate" "$seek" Brenvale brenvale)"$'\n'
    rows[autorun]+="$(start_once "$rate" "$seek" Brenvale autorun.sh sh)"$'\n'
    rows[bare]+="$(start_once "$rate" "$seek" Bare bare)"$'\n'
  done
  for key in brenvale autorun bare; do
    case $key in
      brenvale) name="the launcher" ;;
      autorun) name="the launcher by autorun.sh" ;;
      *) name="a bare Xlib window" ;;
    esac
    ms=$(grep . <<<"${rows[$key]}" | column_median 1)
    bytes=$(grep . <<<"${rows[$key]}" | column_median 2)
    seeks=$(grep . <<<"${rows[$key]}" | column_median 3)
    reread=$(grep . <<<"${rows[$key]}" | column_median 4)
    busy=$(grep . <<<"${rows[$key]}" | column_median 5)
    printf '%-50s %12s %12s %10s %10s %10s\n' "$name, $label ($rate MB/s, $seek ms)" \
      "$ms" "$bytes" "$seeks" "$reread" "$busy"
    if [ "$key" != bare ]; then
      limit=$(awk -v s="$size" -v r="$rate" -v k="$seek" \
        'BEGIN {printf "%.0f", 1.5 * (k + s / (r * 1e3)) + k}')
      checks+=("$(met "$reread == 0") $name reads each page at most once, $label (now $reread bytes again)")
      checks+=("$(met "$seeks <= 3") $name: at most 3 separate reads, $label (now $seeks)")
      checks+=("$(met "$ms <= $limit") $name: exec to viewable within $limit ms, $label (now $ms)")
    fi
  done
done
printf '\nload average after: %s\n\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
for c in "${checks[@]}"; do target "${c%% *}" "${c#* }"; done

if [ "${READS:-0}" = 1 ]; then
  echo
  echo "Every read of one start, DVD-like:"
  start_once 10 100 Brenvale brenvale >/dev/null
  "$python" scripts/lib/medium-reads.py "$work/reads.log" "$demo/brenvale" brenvale
fi
[ "$ok" -eq 1 ] || exit 1
