#!/usr/bin/env bash
# Builds the release into dist/:
#   medium/     what goes on the medium as it is: the Linux launchers for x86-64
#               and 64-bit ARM (built in a Debian 11 tree, so that they run on
#               glibc 2.31 and newer), the 32-bit Windows exe, autorun.sh,
#               autorun.inf and a starter setup.ini
#   authoring/  the programs an author runs on their own machine
#   examples/demo/  the demo medium with both launchers, ready to run
#   README.md (the author's guide, release/README.md), docs/ (its pictures),
#   licences/ (of the faces the launcher carries)
# and all of that as one archive, brenvale-VERSION-linux-x86_64.tar.gz, with
# SHA256SUMS beside it. VERSION is the project's version in CMakeLists.txt.
# Needs root (debootstrap and chroot). The tree is cached between runs; see
# scripts/lib/debian11.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/lib/debian11.sh
source scripts/lib/release-names.sh

if [ "$(id -u)" -ne 0 ]; then
  echo "release.sh makes and enters a Debian 11 tree: run it as root" >&2
  exit 1
fi

# The launcher first, then the authoring programs.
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

# The ARM launcher from the same copy of the sources, cross-built in the same
# tree (cmake/aarch64-linux-gnu.cmake); its faces and artwork come from the
# x86-64 build's tools, so both carry the same bytes.
build_linux_arm64() {
  debian11_run cmake -S /root/src -B /root/build-arm64 -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=/root/src/cmake/aarch64-linux-gnu.cmake -DBRENVALE_HOST_TOOLS=/root/build \
    -DBRENVALE_TESTS=OFF -DBRENVALE_WERROR=ON >/dev/null
  debian11_run cmake --build /root/build-arm64 -j2 --target brenvale \
    >"$debian11_cache/build-arm64.log" 2>&1 || {
    tail -n 40 "$debian11_cache/build-arm64.log" >&2
    return 1
  }
}

build_windows() {
  # The 32-bit exe, the product for Windows, built as scripts/win32-build.sh
  # builds the one the tests run (for size).
  cmake -S . -B build-release-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DBRENVALE_TESTS=OFF >/dev/null
  cmake --build build-release-win32 -j2 --target brenvale >"$debian11_cache/build-win32.log" 2>&1 || {
    tail -n 40 "$debian11_cache/build-win32.log" >&2
    return 1
  }
  # Linked stripped already; strip would write the file header anew and drop
  # the run-from-swap flags that the build set on it.
  cp build-release-win32/brenvale.exe "$dist/medium/brenvale.exe"
}

assemble() {
  rm -rf "$dist"
  mkdir -p "$dist/medium" "$dist/authoring"
  strip -o "$dist/medium/brenvale" "$debian11_tree/root/build/brenvale"
  debian11_run aarch64-linux-gnu-strip -o /root/build-arm64/brenvale-arm64 /root/build-arm64/brenvale
  cp "$debian11_tree/root/build-arm64/brenvale-arm64" "$dist/medium/$arm64_launcher"
  local p
  for p in "${programs[@]:1}"; do
    strip -o "$dist/authoring/$p" "$debian11_tree/root/build/$p"
  done
  cp examples/demo/autorun.sh release/autorun.inf release/setup.ini "$dist/medium/"
  chmod 755 "$dist/medium/autorun.sh"
}

# The demo medium with both launchers beside its setup files, so that it runs as
# it lies; the README with its pictures; the faces' licences; then the archive.
package() {
  mkdir -p "$dist/examples" "$dist/docs" "$dist/licences"
  cp -a examples/demo "$dist/examples/"
  cp -a "$dist/medium/brenvale" "$dist/medium/$arm64_launcher" "$dist/medium/brenvale.exe" \
    "$dist/examples/demo/"
  cp release/README.md "$dist/"
  cp docs/*.png "$dist/docs/"
  cp resources/fonts/*.copyright resources/fonts/*.GPL-2 resources/fonts/*.LGPL-2.1 \
    "$dist/licences/"
  # The same bytes from the same build: names sorted, no owner, times of the last commit.
  local when
  when=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
  # Written beside dist/, not in it: a file appearing in the folder that tar
  # reads makes it fail with "file changed as we read it".
  local part="${dist%/}.$release_archive.part"
  tar -C "$dist" --transform "flags=r;s|^\.|$release_name|" \
    --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$when" -cf - . |
    gzip -9n >"$part"
  mv "$part" "$dist/$release_archive"
  (cd "$dist" && sha256sum "$release_archive" >SHA256SUMS)
}

t0=$(date +%s.%N)
stage "Debian 11 tree" debian11_make
stage "Linux programs (in Debian 11)" build_linux
stage "ARM launcher (in Debian 11)" build_linux_arm64
stage "dist/" assemble
stage "Windows exe" build_windows
stage "example, archive and SHA256SUMS" package
t1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" 'BEGIN { printf "-- release build in all: %.1f s\n", b - a }'
ls -l "$dist" "$dist/medium" "$dist/authoring"
cat "$dist/SHA256SUMS"
