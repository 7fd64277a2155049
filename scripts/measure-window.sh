#!/usr/bin/env bash
# Figures for the launcher as a program, side by side with others on the
# same virtual X server in the same run: xmessage, a bare Xlib program
# (built here) that maps a window of the launcher's size and nothing more,
# and the launcher of another build: OTHER names a launcher file or a git
# revision, built here into build-other/ (default HEAD~1, the previous commit;
# OTHER= leaves it out).
# Prints, against the targets:
#   - exec to viewable (fork to the top-level window mapped), median of RUNS
#     (default 21), the programs interleaved run by run, and the ratios;
#   - peak resident memory of each, once its window is up;
#   - the stripped launcher's size with its faces, and how much a brand adds:
#     a copy branded with a PNG picture, against that picture file's size.
# Exits 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-21}

scripts/install-deps.sh >/dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target brenvale brenvale-brand startup_probe >/dev/null
other=${OTHER-HEAD~1}
other_exe=
if [ -f "$other" ]; then
  other_exe=$other
elif [ -n "$other" ]; then
  # That revision's sources as committed, built once per commit.
  rev=$(git rev-parse --short=12 "$other^{commit}")
  other_dir=build-other/$rev
  if [ ! -f "$other_dir/build/brenvale" ]; then
    rm -rf "$other_dir"
    mkdir -p "$other_dir/src"
    git archive "$rev" | tar -C "$other_dir/src" -xf -
    cmake -S "$other_dir/src" -B "$other_dir/build" -DCMAKE_BUILD_TYPE=Release \
      -DBRENVALE_TESTS=OFF >/dev/null
    cmake --build "$other_dir/build" -j"$(nproc)" --target brenvale >/dev/null
  fi
  other_exe=$other_dir/build/brenvale
  other="$other ($rev)"
fi
# A virtual X server of our own, or the running one BRENVALE_DISPLAY names.
own_display=1
source scripts/with-display.sh

work=$(mktemp -d)
trap 'rm -rf "$work"; stop_display' EXIT
demo=$work/demo
mkdir -p "$demo"
cp -r examples/demo/. "$demo/"
strip -o "$demo/brenvale" build/brenvale
if [ -n "$other_exe" ]; then
  mkdir -p "$work/other"
  cp -r examples/demo/. "$work/other/"
  strip -o "$work/other/brenvale" "$other_exe"
fi

# The bare window: what any X program pays to show 400 x 350 pixels.
cc -O2 -o "$work/bare" scripts/lib/bare-window.c -lX11

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
declare -A times hwm
names=(brenvale xmessage bare)
[ -n "$other_exe" ] && names+=(other)
for n in "${names[@]}"; do times[$n]=""; hwm[$n]=0; done
probe() {  # KEY NAME COMMAND...
  local key=$1; shift
  local out ms kb
  out=$(build/startup_probe "$@")
  ms=$(sed -E 's/ms=([0-9.]+).*/\1/' <<<"$out")
  kb=$(sed -E 's/.*hwm_kb=([0-9]+)/\1/' <<<"$out")
  times[$key]+="$ms "
  [ "$kb" -gt "${hwm[$key]}" ] && hwm[$key]=$kb
  return 0
}
for _ in $(seq "$runs"); do
  probe brenvale Brenvale "$demo/brenvale"
  # In the C locale: in a UTF-8 one without fonts for all its charsets, xmessage
  # spends its start warning about them.
  probe xmessage xmessage env LC_ALL=C xmessage -center "Hello"
  probe bare Bare "$work/bare"
  if [ -n "$other_exe" ]; then probe other Brenvale "$work/other/brenvale"; fi
done
declare -A med
for n in "${names[@]}"; do med[$n]=$(tr ' ' '\n' <<<"${times[$n]}" | grep . | median); done

# A brand with a PNG picture of the window's size, as an author makes one.
convert -size 400x350 gradient:'#1c4a82'-'#e8eef4' -fill '#ef3138' -pointsize 40 \
  -annotate +24+60 'Example' "$work/picture.png"
build/brenvale-brand --picture "$work/picture.png" --title "Example" "$demo/brenvale" \
  "$work/branded" >/dev/null
size=$(stat -c %s "$demo/brenvale")
branded=$(stat -c %s "$work/branded")
picture=$(stat -c %s "$work/picture.png")
added=$((branded - size))

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
rx=$(ratio "${med[brenvale]}" "${med[xmessage]}")
rb=$(ratio "${med[brenvale]}" "${med[bare]}")
row() {  # TEXT ARRAY
  local -n of=$2
  printf '%-44s' "$1"
  for n in "${names[@]}"; do printf ' %10s' "${of[$n]}"; done
  echo
}
declare -A heads=([brenvale]=brenvale [xmessage]=xmessage [bare]="bare Xlib" [other]=other)
row "" heads
row "exec to viewable (ms, median of $runs)" med
row "peak resident memory (kB)" hwm
if [ -n "$other_exe" ]; then
  echo "other: the launcher of $other; this one takes $(ratio "${med[brenvale]}" "${med[other]}")" \
    "times its time"
fi
echo
printf '%-44s %10s\n' "stripped launcher, faces included (bytes)" "$size"
printf '%-44s %10s\n' "the same branded with a PNG picture (bytes)" "$branded"
printf '%-44s %10s\n' "added by the brand (bytes)" "$added"
printf '%-44s %10s\n' "the picture file (bytes)" "$picture"
echo

ok=1
target() {  # MET TEXT
  if [ "$1" -eq 1 ]; then echo "met:    $2"; else echo "missed: $2"; ok=0; fi
}
met() { awk "BEGIN {exit !($1)}" && echo 1 || echo 0; }
target "$(met "$rx <= 0.5")" "exec to viewable at most 0.5 times xmessage's (now $rx)"
target "$(met "$rb <= 2.5")" "exec to viewable at most 2.5 times the bare window's (now $rb)"
target "$(met "${hwm[brenvale]} <= 6144")" "peak resident memory at most 6 MB (now ${hwm[brenvale]} kB)"
target "$(met "$size <= 1048576")" "stripped launcher at most 1 MB with its faces (now $size bytes)"
target "$(met "$added <= $picture + 512")" \
  "a brand adds at most its picture file's size and 512 bytes (now $added for $picture)"
[ "$ok" -eq 1 ] || exit 1
