#!/usr/bin/env bash
# Makes docs/screenshot.png: the demo folder's menu on a virtual screen, with
# the pointer on its first entry.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v import >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq imagemagick xdotool
command -v xdotool >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xdotool
cmake --build build --target brenvale >/dev/null
unset DISPLAY
source scripts/with-display.sh
demo=$(mktemp -d)
cp -r examples/demo/. "$demo/"
cp build/brenvale "$demo/"
"$demo/brenvale" &
pid=$!
sleep 1
geometry=$(xdotool search --name '^Brenvale$' getwindowgeometry --shell | tr '\n' ' ')
eval "$geometry"
xdotool mousemove $((X + 120)) $((Y + 160))
sleep 0.5
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" docs/screenshot.png
kill "$pid"
rm -rf "$demo"
echo "docs/screenshot.png written"
