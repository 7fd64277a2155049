#!/usr/bin/env bash
# Cross-builds the Windows launcher and its tests with mingw-w64:
#   scripts/win32-build.sh [i686|x86_64] [build dir]
# The 32-bit build (default) is the product: build-win32/brenvale.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
dir=${2:-build-win32-$arch}
[ "$arch" = i686 ] && dir=${2:-build-win32}
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-$arch.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DBRENVALE_WERROR=ON >/dev/null
cmake --build "$dir" -j2
