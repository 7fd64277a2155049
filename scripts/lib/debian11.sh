# Sourced by the release scripts: the Debian 11 (bullseye, glibc 2.31) tree in
# which the Linux release programs are built and started, kept in a cache
# outside the clone. A tree counts as made only when its stamp matches the
# recipe below; anything else (a run cut short, a changed recipe) is wiped and
# made again.

debian11_packages=(
  build-essential cmake pkg-config
  libfltk1.3-dev libx11-dev libxft-dev libxext-dev libxinerama-dev libxcursor-dev
  libxrender-dev libxfixes-dev libfontconfig-dev libpng-dev zlib1g-dev
  libatk1.0-dev libatk-bridge2.0-dev libglib2.0-dev
  libisofs-dev libjte-dev libacl1-dev libbz2-dev
  fonts-liberation
)
# The aarch64 launcher is cross-built in the same tree (cmake/aarch64-linux-gnu.cmake):
# Debian's cross compilers and the arm64 halves of the libraries the launcher's
# build reads, installed beside the amd64 ones (multiarch). FLTK's -dev package
# cannot be installed for both (its headers and fltk-config would clash): only
# the arm64 one's static libraries are unpacked, under their own multiarch
# folder, beside the amd64 package's headers, which are the same.
debian11_arm64_packages=(
  g++-aarch64-linux-gnu
  libx11-dev:arm64 libxft-dev:arm64 libxext-dev:arm64 libxinerama-dev:arm64
  libxcursor-dev:arm64 libxrender-dev:arm64 libxfixes-dev:arm64 libfontconfig-dev:arm64
  libpng-dev:arm64 zlib1g-dev:arm64 libatk1.0-dev:arm64 libatk-bridge2.0-dev:arm64
  libglib2.0-dev:arm64
)
debian11_recipe="bullseye minbase ${debian11_packages[*]} arm64 ${debian11_arm64_packages[*]} libfltk1.3-dev:arm64 .a"

if [ "$(id -u)" -eq 0 ]; then
  debian11_cache=${BRENVALE_CACHE:-/var/cache/brenvale}
else
  debian11_cache=${BRENVALE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brenvale}
fi
debian11_tree=$debian11_cache/debian11
debian11_mounts=()

# Runs a command and prints how long it took.
stage() {
  local name=$1 t0 t1
  shift
  t0=$(date +%s.%N)
  "$@"
  t1=$(date +%s.%N)
  awk -v n="$name" -v a="$t0" -v b="$t1" 'BEGIN { printf "-- %s: %.1f s\n", n, b - a }'
}

# Mounts left by a run that was killed must go before anything is wiped:
# rm would otherwise reach through a bind mount into the host.
debian11_unmount_all() {
  local m
  for ((i = ${#debian11_mounts[@]} - 1; i >= 0; i--)); do
    umount "${debian11_mounts[i]}" 2>/dev/null || umount -l "${debian11_mounts[i]}" 2>/dev/null || true
  done
  debian11_mounts=()
  [ -d "$debian11_tree" ] || return 0
  awk -v t="$debian11_tree/" 'index($2 "/", t) == 1 { print $2 }' /proc/self/mounts | sort -r |
    while read -r m; do umount "$m" 2>/dev/null || umount -l "$m"; done
}

debian11_mount() {  # source target [options]
  mkdir -p "$2"
  mount ${3:+-o "$3"} --bind "$1" "$2"
  debian11_mounts+=("$2")
}

debian11_mount_proc() {
  mkdir -p "$debian11_tree/proc"
  mountpoint -q "$debian11_tree/proc" || mount -t proc proc "$debian11_tree/proc"
  debian11_mounts+=("$debian11_tree/proc")
}

debian11_run() {  # command... (inside the tree, clean environment)
  chroot "$debian11_tree" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 ${DISPLAY:+DISPLAY=$DISPLAY} "$@"
}

debian11_ready() {
  [ -f "$debian11_tree/.brenvale-stamp" ] &&
    [ "$(cat "$debian11_tree/.brenvale-stamp")" = "$debian11_recipe" ] &&
    [ -x "$debian11_tree/usr/bin/cmake" ] && [ -x "$debian11_tree/usr/bin/g++" ] &&
    [ -f "$debian11_tree/usr/lib/x86_64-linux-gnu/libfltk.a" ] &&
    [ -x "$debian11_tree/usr/bin/aarch64-linux-gnu-g++" ] &&
    [ -f "$debian11_tree/usr/lib/aarch64-linux-gnu/libfltk.a" ]
}

# apt and dpkg of the host may be busy (another install); debootstrap needs
# neither lock, but it must be installed first.
debian11_wait_for_apt() {
  local n=0
  while fuser /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock >/dev/null 2>&1; do
    [ $((n % 30)) -eq 0 ] && echo "waiting for apt/dpkg to finish..."
    n=$((n + 1))
    sleep 2
  done
}

debian11_make() {
  if debian11_ready; then
    echo "Debian 11 tree: cached in $debian11_tree"
    return 0
  fi
  debian11_wait_for_apt
  command -v debootstrap >/dev/null || {
    echo "debootstrap is missing: run scripts/install-deps.sh" >&2
    return 1
  }
  echo "Debian 11 tree: making it in $debian11_tree"
  debian11_unmount_all
  rm -rf --one-file-system "$debian11_tree"
  mkdir -p "$debian11_cache"
  debootstrap --variant=minbase bullseye "$debian11_tree" >"$debian11_cache/debootstrap.log" 2>&1 || {
    tail -n 30 "$debian11_cache/debootstrap.log" >&2
    return 1
  }
  cp /etc/resolv.conf "$debian11_tree/etc/resolv.conf" 2>/dev/null || true
  debian11_mount_proc
  # apt wants a terminal for its log; without one it prints an error line.
  mkdir -p "$debian11_tree/dev/pts"
  mount -t devpts devpts "$debian11_tree/dev/pts" && debian11_mounts+=("$debian11_tree/dev/pts")
  debian11_run /bin/sh -c 'dpkg --add-architecture arm64 && apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes apt-get install -y -qq --no-install-recommends "$@" >/dev/null &&
    cd /tmp && apt-get download -qq libfltk1.3-dev:arm64 2>/dev/null &&
    dpkg-deb --fsys-tarfile libfltk1.3-dev_*_arm64.deb | tar -x -C / ./usr/lib/aarch64-linux-gnu &&
    rm libfltk1.3-dev_*_arm64.deb && apt-get clean' sh "${debian11_packages[@]}" "${debian11_arm64_packages[@]}"
  echo "$debian11_recipe" >"$debian11_tree/.brenvale-stamp"
}
