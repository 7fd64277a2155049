#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the
# launcher, for the stages named or for all of them. Safe to run again: it
# installs only what is missing.
set -euo pipefail

# What each stage needs, by group: scripts/install-deps.sh GROUP... installs
# those groups; with no argument, every group.
#  build    the launcher, the authoring commands and their unit tests
#  window   the window tests: a virtual X server, a window manager, the
#           pointer's driver, screen readers and what the tests look with
#  image    the disc image's tests: the readers and mounters it is checked with
#  release  the release build in a Debian 11 tree and its checks (with arm64)
#  windows  the Windows exe cross-built and tested under Wine
#  arm64    the ARM launcher run through qemu-aarch64
#  fuzz     the libFuzzer targets
declare -A groups=(
  [build]="build-essential cmake pkg-config
    libfltk1.3-dev libx11-dev libxft-dev libxext-dev libxinerama-dev libxcursor-dev
    libxrender-dev libxfixes-dev libfontconfig-dev libxtst-dev
    libatk1.0-dev libatk-bridge2.0-dev libglib2.0-dev
    googletest libgtest-dev libbenchmark-dev
    fonts-dejavu-core python3 valgrind libpng-dev zlib1g-dev lz4
    libisofs-dev libjte-dev libacl1-dev libbz2-dev
    python3-pefile osslsigncode openssl
    curl ca-certificates xz-utils gpgv debian-archive-keyring gpg"
  [window]="xvfb x11-utils x11-xserver-utils xauth openbox xdotool imagemagick x11-apps
    at-spi2-core dbus-daemon dbus-bin python3-pyatspi orca gir1.2-gtk-3.0 busybox"
  [image]="xorriso fuseiso fuse3 libarchive-tools genisoimage python3-fusepy
    dosfstools fusefat"
  # The release holds the exe too, and its README's steps are run on it: the
  # image and its readers, the ARM launcher through qemu-aarch64 (with arm64's).
  [release]="debootstrap psmisc curl ca-certificates xz-utils gpgv debian-archive-keyring gpg
    g++-mingw-w64-i686 binutils-mingw-w64 qemu-user-static
    python3-pefile osslsigncode openssl xvfb x11-utils x11-apps xdotool imagemagick
    xorriso fuseiso fuse3 libarchive-tools genisoimage"
  [windows]="g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
    wine wine64 wine32:i386 qemu-user-static curl ca-certificates xz-utils gpgv
    debian-archive-keyring gpg python3-pefile osslsigncode openssl
    xvfb x11-utils xauth openbox xdotool imagemagick"
  # The aarch64 launcher's tests run it through qemu-aarch64 on the arm64
  # halves of the libraries it links dynamically (scripts/arm64-test.sh).
  [arm64]="qemu-user-static strace xvfb x11-utils x11-apps xdotool imagemagick
    libc6:arm64 libx11-6:arm64 libxft2:arm64 libfontconfig1:arm64 libxrender1:arm64
    libxcursor1:arm64 libxfixes3:arm64 libxext6:arm64 libxinerama1:arm64 zlib1g:arm64
    libpng16-16:arm64"
  [fuzz]="clang libclang-rt-dev"
)
order=(build window image release windows arm64 fuzz)
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${order[@]}")
packages=()
for g in "${wanted[@]}"; do
  if [ -z "${groups[$g]+set}" ]; then
    echo "install-deps.sh: no group $g (groups: ${order[*]})" >&2
    exit 2
  fi
  # shellcheck disable=SC2206  # the lists split at blanks
  packages+=(${groups[$g]})
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
echo "Installing: ${missing[*]}"
# 32-bit Wine runs the 32-bit Windows build's tests; the ARM launcher's
# libraries come as arm64 packages.
for arch in i386 arm64; do
  if printf '%s\n' "${missing[@]}" | grep -q ":$arch\$" &&
     ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $SUDO dpkg --add-architecture "$arch"
  fi
done
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
