#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the
# launcher. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libfltk1.3-dev libx11-dev libxft-dev libxext-dev libxinerama-dev libxcursor-dev
  libxrender-dev libxfixes-dev libfontconfig-dev libxtst-dev
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-dev
  xvfb x11-utils xauth openbox xdotool imagemagick x11-apps
  fonts-dejavu-core
  python3 valgrind
  debootstrap psmisc xdotool libpng-dev zlib1g-dev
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
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
