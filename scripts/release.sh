#!/usr/bin/env bash
# Builds the release into dist/: the Linux launcher, built in a Debian 11 tree
# so that it runs on glibc 2.31 and newer; the 32-bit Windows exe; the files
# that lie beside them on a medium; and, in dist/authoring/, the programs an
# author runs on their own machine (not for the medium). Needs root (debootstrap
# and chroot). The tree is cached between runs; see scripts/lib/debian11.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/lib/debian11.sh

if [ "$(id -u)" -ne 0 ]; then
  echo "release.sh makes and enters a Debian 11 tree: run it as root" >&2
  exit 1
fi

programs=(brenvale brenvale-check brenvale-brand brenvale-image)
dist=$repo/dist
mkdir -p "$debian11_cache"
exec 9>"$debian11_cache/lock"
flock 9
trap debian11_unmount_all EXIT

build_linux() {
  debian11_mount_proc
  # A fresh copy of the working tree each run; the build folder stays, so a
  # second run rebuilds only what changed.
  rm -rf --one-file-system "$debian11_tree/root/src"
  mkdir -p "$debian11_tree/root/src"
  tar -C "$repo" --exclude='./.git' --exclude='./build*' --exclude='./dist' -cf - . |
    tar -C "$debian11_tree/root/src" -xf -
  debian11_run cmake -S /root/src -B /root/build -DCMAKE_BUILD_TYPE=Release \
    -DBRENVALE_TESTS=OFF -DBRENVALE_WERROR=ON >/dev/null
  debian11_run cmake --build /root/build -j2 --target "${programs[@]}" >"$debian11_cache/build.log" 2>&1 || {
    tail -n 40 "$debian11_cache/build.log" >&2
    return 1
  }
}

build_windows() {
  # The 32-bit exe, the product for Windows.
  cmake -S . -B build-release-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DBRENVALE_TESTS=OFF >/dev/null
  cmake --build build-release-win32 -j2 --target brenvale >"$debian11_cache/build-win32.log" 2>&1 || {
    tail -n 40 "$debian11_cache/build-win32.log" >&2
    return 1
  }
  i686-w64-mingw32-strip -o "$dist/brenvale.exe" build-release-win32/brenvale.exe
}

assemble() {
  rm -rf "$dist"
  mkdir -p "$dist/authoring"
  strip -o "$dist/brenvale" "$debian11_tree/root/build/brenvale"
  for p in brenvale-check brenvale-brand brenvale-image; do
    strip -o "$dist/authoring/$p" "$debian11_tree/root/build/$p"
  done
  cp examples/demo/autorun.sh release/autorun.inf release/setup.ini "$dist/"
  chmod 755 "$dist/autorun.sh"
}

t0=$(date +%s.%N)
stage "Debian 11 tree" debian11_make
stage "Linux programs (in Debian 11)" build_linux
stage "dist/" assemble
stage "Windows exe" build_windows
t1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" 'BEGIN { printf "-- release build in all: %.1f s\n", b - a }'
ls -l "$dist" "$dist/authoring"
