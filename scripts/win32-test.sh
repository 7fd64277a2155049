#!/usr/bin/env bash
# Cross-builds the Windows launcher, 32-bit (the product) and 64-bit, and runs
# its tests under Wine: the menu tests, the window tests of brenvale.exe on a
# virtual X server with openbox, and the exe's import check.
set -euo pipefail
cd "$(dirname "$0")/.."

# Our own X server with a window manager, away from the user's desktop:
# without a window manager, Wine's message boxes stack under the menu window.
# BRENVALE_DISPLAY names a running server to use instead (openbox is started
# on it when it has no window manager).
own_display=1
source scripts/with-display.sh
start_window_manager

# A fresh prefix in a temporary folder, removed at the end; or the folder that
# BRENVALE_WINEPREFIX names, which is the caller's and stays.
export WINEPREFIX WINEDEBUG=-all
if [ -n "${BRENVALE_WINEPREFIX:-}" ]; then
  WINEPREFIX=$BRENVALE_WINEPREFIX
  mkdir -p "$WINEPREFIX"
  own_prefix=
else
  WINEPREFIX=$(mktemp -d /tmp/brenvale-wine.XXXXXX)
  own_prefix=1
fi
cleanup() {
  wineserver -k >/dev/null 2>&1 || true  # this prefix's server only
  stop_display
  if [ -n "$own_prefix" ]; then rm -rf "$WINEPREFIX"; fi
}
trap cleanup EXIT

# Before the prefix is made, so that it gets its 32-bit half too.
source scripts/lib/i386-programs.sh
enable_i386_programs || echo "!! 32-bit programs cannot start here"

echo "== Wine prefix (once per run)"
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
# The faces the Linux launcher carries, as a recipient's Wine has them with
# the fonts it recommends (fonts-wine's Tahoma; Liberation Sans, which Wine
# takes for Arial): both launchers then draw the same faces, and are compared.
cp resources/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
# A program that crashes prints its backtrace and ends, where Wine's crash
# dialog would wait for a click until the test's time ran out.
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  >/dev/null 2>&1 || true

echo "== the Linux launcher, which the exe is compared with"
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBRENVALE_WERROR=ON >/dev/null
cmake --build build -j2 --target brenvale >/dev/null

for arch in i686 x86_64; do
  dir=build-win32-$arch
  [ "$arch" = i686 ] && dir=build-win32
  echo "== Windows $arch: build and test under Wine"
  scripts/win32-build.sh "$arch" "$dir"
  loader=/usr/lib/wine/wine64
  if [ "$arch" = i686 ]; then
    loader=/usr/lib/wine/wine
    if ! i386_programs_start; then
      # Seen on kernels built without 32-bit support, where qemu-i386 could
      # not be registered either: every i386 binary fails to start.
      echo "!! this machine cannot start 32-bit Linux programs, so 32-bit Wine cannot run:"
      echo "!! $dir is built, its tests are NOT run here; only its import check"
      ctest --test-dir "$dir" --output-on-failure -R 'win32_exe_'
      continue
    fi
  fi
  # The tests without a window side by side (a 32-bit program start costs
  # seconds where Wine runs emulated); the window tests and the
  # accessibility client alone, since they share the one pointer and keyboard
  # and time what they see.
  ctest --test-dir "$dir" --output-on-failure -j2 -E 'win32_window_tests|win32_accessibility_tests'
  ctest --test-dir "$dir" --output-on-failure -R 'win32_window_tests|win32_accessibility_tests'
  # The same descriptions and captions in both launchers' pixels.
  python3 tests/win32/compare_launchers.py build/brenvale "$dir/brenvale.exe" "$loader"
done
