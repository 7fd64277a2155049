#!/usr/bin/env bash
# Prints the size of a disc image and the time brenvale-image takes to write
# it (fsync included): for the demo medium (examples/demo with the launchers)
# and for the same with 1 GiB of random data added, which neither compresses
# nor shares blocks. The data is written just before, so it is read from the
# page cache. Everything is made in a temporary folder and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target brenvale brenvale-image >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/brenvale-measure-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The data, its image and some room.
need_kib=$((2 * 1024 * 1024 + 200 * 1024))
avail_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$avail_kib" -lt "$need_kib" ]; then
  echo "measure-image: $work has $((avail_kib / 1024)) MiB free, $((need_kib / 1024)) MiB needed" >&2
  exit 1
fi

medium=$work/medium
cp -a examples/demo "$medium"
# Stripped, as the release ships them.
strip -o "$medium/brenvale" build/brenvale
launchers="brenvale"
for exe in dist/brenvale.exe build-win32/brenvale.exe; do
  if [ -f "$exe" ]; then
    i686-w64-mingw32-strip -o "$medium/brenvale.exe" "$exe" 2>/dev/null || cp "$exe" "$medium/brenvale.exe"
    launchers="brenvale and brenvale.exe (from $exe)"
    break
  fi
done

measure() {  # name
  local t0 t1 size
  t0=$(date +%s.%N)
  build/brenvale-image --quiet "$medium" "$work/image.iso" 2>/dev/null
  t1=$(date +%s.%N)
  size=$(stat -c %s "$work/image.iso")
  awk -v n="$1" -v s="$size" -v a="$t0" -v b="$t1" 'BEGIN {
    printf "%-34s %14d bytes (%8.1f MiB)  %6.2f s  %7.1f MiB/s\n", n, s, s / 1048576, b - a,
           s / 1048576 / (b - a) }'
  rm -f "$work/image.iso"
}

echo "medium: examples/demo with $launchers; data files in the page cache"
measure "demo"
head -c 1073741824 /dev/urandom >"$medium/data.bin"
measure "demo + 1 GiB of random data"
