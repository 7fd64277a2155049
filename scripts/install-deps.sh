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
  python3-pefile osslsigncode openssl
  libisofs-dev libjte-dev libacl1-dev libbz2-dev xorriso fuseiso fuse3
  python3-fusepy
  dosfstools fusefat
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
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
