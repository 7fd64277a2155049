#!/usr/bin/env bash
# Cross-builds the Windows launcher and its tests with mingw-w64:
#   scripts/win32-build.sh [i686|x86_64] [build dir]
# The 32-bit build (default) is the product: build-win32/brenvale.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
dir=${2:-build-win32-$arch}
[ "$arch" = i686 ] && dir=${2:-build-win32}
# The tests brand the exe with this machine's own brand command: a build of
# it, without the window, beside the Windows builds; or the native build that
# BRENVALE_HOST_BUILD names (the test command's own), which is not built twice.
if [ -n "${BRENVALE_HOST_BUILD:-}" ]; then
  host=$BRENVALE_HOST_BUILD
else
  host=build-host-tools
  cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DBRENVALE_GUI=OFF -DBRENVALE_WERROR=ON >/dev/null
fi
case $host in /*) ;; *) host=$PWD/$host ;; esac
cmake --build "$host" -j"$(nproc)" --target brenvale_branded_exes
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-$arch.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DBRENVALE_WERROR=ON -DBRENVALE_HOST_TOOLS="$host" >/dev/null
cmake --build "$dir" -j"$(nproc)"
