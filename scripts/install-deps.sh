#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the
# launcher. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libfltk1.3-dev libx11-dev libxft-dev libxext-dev libxinerama-dev libxcursor-dev
  libxrender-dev libxfixes-dev libfontconfig-dev libxtst-dev
  libatk1.0-dev libatk-bridge2.0-dev libglib2.0-dev
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-dev
  xvfb x11-utils x11-xserver-utils xauth openbox xdotool imagemagick x11-apps
  fonts-dejavu-core
  python3 valgrind
  at-spi2-core dbus-daemon dbus-bin python3-pyatspi orca gir1.2-gtk-3.0
  debootstrap psmisc libpng-dev zlib1g-dev lz4
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
  wine wine64 wine32:i386 qemu-user-static curl ca-certificates xz-utils gpgv debian-archive-keyring
  gpg
  python3-pefile osslsigncode openssl
  libisofs-dev libjte-dev libacl1-dev libbz2-dev xorriso fuseiso fuse3
  libarchive-tools genisoimage
  python3-fusepy busybox strace
  dosfstools fusefat
  # The aarch64 launcher's tests run it through qemu-aarch64 on the arm64
  # halves of the libraries it links dynamically (scripts/arm64-test.sh).
  libc6:arm64 libx11-6:arm64 libxft2:arm64 libfontconfig1:arm64 libxrender1:arm64
  libxcursor1:arm64 libxfixes3:arm64 libxext6:arm64 libxinerama1:arm64 zlib1g:arm64
  libpng16-16:arm64
)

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
# 32-bit Wine runs the 32-bit Windows build's tests.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
