#!/usr/bin/env bash
# Makes docs/layout.png: the menu window's layout for authors, drawn by the
# launcher's own window and faces with the places and sizes of its controls
# and labels (tools/LayoutPicture.cpp), on a virtual screen of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target layout_picture >/dev/null
# A server of our own: the picture must not take the desktop's font settings.
own_display=1
source scripts/with-display.sh
build/layout_picture docs/layout.png
echo "docs/layout.png written"
