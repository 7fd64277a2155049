# Sourced. Some kernels are built without support for 32-bit x86 programs,
# and then 32-bit Wine, which runs the 32-bit exe's tests, cannot start.
# enable_i386_programs has such a kernel start them through user-mode
# emulation (qemu-i386, registered with binfmt_misc). It changes nothing on a
# machine that starts them itself, and returns 1 when they still cannot start.
#
# Which emulator matters. Debian 12's qemu-i386 (7.2) keeps its record of the
# guest's memory page by page, and 32-bit Wine, which reserves its address
# space at every start in ever smaller pieces, costs it about a minute of CPU
# for each process (the window tests start dozens). Debian 13's (10.0) starts
# the same process in under a second. It is a static program and runs here as
# it is, so the script takes it from Debian 13's archive (the signed release
# file checked with the archive keyring, then each file against the hash the
# file before gives), keeps it in a cache folder, and registers it ahead of
# any emulator the machine has. Where the archive cannot be reached, Debian
# 12's serves, slowly.

i386_binfmt_dir=/proc/sys/fs/binfmt_misc
i386_archive=${BRENVALE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
i386_suite=trixie

i386_programs_start() {
  /usr/lib/wine/wine --version >/dev/null 2>&1
}

i386_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The interpreter that starts 32-bit x86 executables through binfmt_misc, or
# nothing. The kernel tries the newest entry first, and entries show no order:
# ours, registered last, is taken where it is enabled, else any other.
i386_emulator() {
  local e other=""
  for e in "$i386_binfmt_dir"/*; do
    case ${e##*/} in register | status) continue ;; esac
    [ -r "$e" ] || continue
    grep -qx enabled "$e" && grep -qx 'magic 7f454c4601010100000000000000000002000300' "$e" ||
      continue
    if [ "${e##*/}" = brenvale-i386 ]; then
      sed -n 's/^interpreter //p' "$e"
      return
    fi
    other=$(sed -n 's/^interpreter //p' "$e")
  done
  if [ -n "$other" ]; then echo "$other"; fi
}

# Prints the path of Debian 13's qemu-i386, fetched and checked once.
i386_fast_emulator() {
  local cache=/var/cache/brenvale
  [ -w /var/cache ] || cache=${XDG_CACHE_HOME:-$HOME/.cache}/brenvale
  local kept
  kept=$(ls "$cache"/qemu-i386-* 2>/dev/null | head -n 1)
  if [ -n "$kept" ] && [ -x "$kept" ]; then
    echo "$kept"
    return 0
  fi
  command -v gpgv >/dev/null && command -v curl >/dev/null && command -v xz >/dev/null || return 1
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  [ -r "$keyring" ] || return 1
  local work
  work=$(mktemp -d) || return 1
  (
    set -e
    cd "$work"
    curl -fsS --retry 3 -o InRelease "$i386_archive/dists/$i386_suite/InRelease"
    gpgv --keyring "$keyring" --output Release InRelease 2>/dev/null
    want=$(awk '/^SHA256:/ { s = 1; next } /^[^ ]/ { s = 0 }
                s && $3 == "main/binary-amd64/Packages.xz" { print $1 }' Release)
    [ -n "$want" ]
    curl -fsS --retry 3 -o Packages.xz "$i386_archive/dists/$i386_suite/main/binary-amd64/Packages.xz"
    echo "$want  Packages.xz" | sha256sum -c --quiet -
    xz -dc Packages.xz | awk -v RS= '/(^|\n)Package: qemu-user\n/' >stanza
    file=$(sed -n 's/^Filename: //p' stanza)
    sum=$(sed -n 's/^SHA256: //p' stanza)
    version=$(sed -n 's/^Version: //p' stanza | tr ':~+' '___')
    [ -n "$file" ] && [ -n "$sum" ] && [ -n "$version" ]
    curl -fsS --retry 3 -o qemu-user.deb "$i386_archive/$file"
    echo "$sum  qemu-user.deb" | sha256sum -c --quiet -
    dpkg-deb -x qemu-user.deb unpacked
    mkdir -p "$cache"
    install -m 0755 unpacked/usr/bin/qemu-i386 "$cache/qemu-i386-$version"
    echo "$cache/qemu-i386-$version"
  )
  local rc=$?
  rm -rf "$work"
  return $rc
}

i386_register() {
  local interpreter=$1
  if [ -e "$i386_binfmt_dir/brenvale-i386" ]; then
    echo -1 | i386_sudo tee "$i386_binfmt_dir/brenvale-i386" >/dev/null || return 1
  fi
  # 32-bit little-endian x86 executables and shared objects. "F" opens the
  # interpreter now, so it is found inside any root and namespace later.
  echo ":brenvale-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$interpreter:F" |
    i386_sudo tee "$i386_binfmt_dir/register" >/dev/null
}

enable_i386_programs() {
  local current
  current=$(i386_emulator)
  # Started without an emulator: the kernel runs them itself.
  if [ -z "$current" ] && i386_programs_start; then return 0; fi
  if [ ! -e "$i386_binfmt_dir/register" ]; then
    i386_sudo mount -t binfmt_misc binfmt_misc "$i386_binfmt_dir" || return 1
  fi
  local fast
  if fast=$(i386_fast_emulator); then
    if [ "$current" != "$fast" ]; then
      echo "== 32-bit programs start through $fast"
      i386_register "$fast" || true
    fi
  elif [ -z "$current" ] && [ -x /usr/bin/qemu-i386-static ]; then
    echo "!! Debian 13's qemu-i386 could not be fetched: 32-bit programs start through"
    echo "!! Debian 12's, about a minute each"
    i386_register /usr/bin/qemu-i386-static || true
  fi
  i386_programs_start
}
