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
# it is, so the script takes it from Debian 13's archive and registers it
# ahead of any emulator the machine has. Registered, it runs every 32-bit
# program as root, so nothing of it is used unchecked: the release file only
# after gpgv reports a good signature by a key of the archive keyring, each
# file after it only when it has the hash the file before gives. The cache
# keeps the signed chain beside the binary and the whole chain is checked
# again before every registration; a cache that fails is removed. Where no
# checked emulator can be had, the script says so and Debian 12's serves,
# slowly.
#
# For tests: BRENVALE_DEBIAN_MIRROR (the archive), BRENVALE_ARCHIVE_KEYRING,
# BRENVALE_I386_CACHE (the cache folder) and BRENVALE_BINFMT_DIR; a test
# replaces i386_register and i386_unregister, so that it registers nothing.

i386_binfmt_dir=${BRENVALE_BINFMT_DIR:-/proc/sys/fs/binfmt_misc}
i386_archive=${BRENVALE_DEBIAN_MIRROR:-https://deb.debian.org/debian}
i386_keyring=${BRENVALE_ARCHIVE_KEYRING:-/usr/share/keyrings/debian-archive-keyring.gpg}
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

i386_cache_dir() {
  local cache=${BRENVALE_I386_CACHE:-}
  if [ -z "$cache" ]; then
    cache=/var/cache/brenvale
    [ -w /var/cache ] || cache=${XDG_CACHE_HOME:-$HOME/.cache}/brenvale
  fi
  echo "$cache/i386"
}

i386_refuse() {
  echo "!! qemu-i386 from $i386_archive refused: $*" >&2
  return 1
}

i386_get() {
  curl -fsS --retry 3 -o "$2" "$i386_archive/$1" ||
    i386_refuse "could not fetch $i386_archive/$1"
}

# Checks InRelease in folder $1 and sets i386_packages_sum from it; writes
# Release there only when its signature holds.
i386_check_release() {
  local dir=$1 status
  rm -f "$dir/Release" "$dir/Release.unchecked"
  # gpgv writes the text out whether or not it could verify it: it is taken
  # only when the status says a key of the keyring made a good signature.
  local rc=0
  status=$(gpgv --status-fd 1 --keyring "$i386_keyring" --output "$dir/Release.unchecked" \
    "$dir/InRelease" 2>/dev/null) || rc=$?
  if [ $rc -ne 0 ] || ! grep -q '^\[GNUPG:\] GOODSIG ' <<<"$status" ||
    ! grep -q '^\[GNUPG:\] VALIDSIG ' <<<"$status" ||
    grep -qE '^\[GNUPG:\] (BADSIG|ERRSIG|EXPSIG|EXPKEYSIG|REVKEYSIG|NO_PUBKEY) ' <<<"$status"; then
    rm -f "$dir/Release.unchecked"
    i386_refuse "the release file has no good signature by a key of $i386_keyring"
    return 1
  fi
  mv "$dir/Release.unchecked" "$dir/Release" || return 1
  if ! grep -qx "Codename: $i386_suite" "$dir/Release"; then
    i386_refuse "the signed release file is not $i386_suite's"
    return 1
  fi
  i386_packages_sum=$(awk '/^SHA256:/ { s = 1; next } /^[^ ]/ { s = 0 }
    s && $3 == "main/binary-amd64/Packages.xz" { print $1 }' "$dir/Release")
  if [ -z "$i386_packages_sum" ]; then
    i386_refuse "the signed release file names no main/binary-amd64/Packages.xz"
    return 1
  fi
}

# Checks Packages.xz in folder $1 against i386_packages_sum and sets
# i386_deb_file, i386_deb_sum and i386_version from its qemu-user entry.
i386_check_packages() {
  local dir=$1 stanza
  if ! echo "$i386_packages_sum  $dir/Packages.xz" | sha256sum -c --quiet - >/dev/null 2>&1; then
    i386_refuse "Packages.xz does not have the hash the signed release file gives"
    return 1
  fi
  if ! stanza=$(set -o pipefail
    xz -dc "$dir/Packages.xz" | awk -v RS= '/(^|\n)Package: qemu-user\n/'); then
    i386_refuse "Packages.xz could not be read"
    return 1
  fi
  i386_deb_file=$(sed -n 's/^Filename: //p' <<<"$stanza" | head -n 1)
  i386_deb_sum=$(sed -n 's/^SHA256: //p' <<<"$stanza" | head -n 1)
  i386_version=$(sed -n 's/^Version: //p' <<<"$stanza" | head -n 1 | tr ':~+' '___')
  if [ -z "$i386_deb_file" ] || [ -z "$i386_deb_sum" ] || [ -z "$i386_version" ] ||
    [ "${i386_version//[A-Za-z0-9._-]/}" != "" ]; then
    i386_refuse "the signed package index has no usable qemu-user entry"
    return 1
  fi
}

i386_check_deb() {
  if ! echo "$i386_deb_sum  $1/qemu-user.deb" | sha256sum -c --quiet - >/dev/null 2>&1; then
    i386_refuse "qemu-user.deb does not have the hash the signed package index gives"
    return 1
  fi
}

# The emulator as the checked package holds it, on standard output.
i386_packaged_binary() (
  set -o pipefail
  dpkg-deb --fsys-tarfile "$1/qemu-user.deb" | tar -xOf - ./usr/bin/qemu-i386
)

# Checks the kept chain in $1 and the binary against the package it names.
i386_check_kept() {
  local dir=$1 binary want have f
  for f in InRelease Packages.xz qemu-user.deb; do
    [ -f "$dir/$f" ] || { i386_refuse "the cache $dir lacks $f"; return 1; }
  done
  i386_check_release "$dir" || return 1
  i386_check_packages "$dir" || return 1
  i386_check_deb "$dir" || return 1
  binary=$dir/qemu-i386-$i386_version
  if [ ! -f "$binary" ] || [ -L "$binary" ]; then
    i386_refuse "the cache $dir has no qemu-i386-$i386_version"
    return 1
  fi
  want=$(set -o pipefail; i386_packaged_binary "$dir" | sha256sum) || want=
  have=$(sha256sum <"$binary") || have=
  if [ -z "$want" ] || [ "$want" != "$have" ]; then
    i386_refuse "the cached $binary is not the one the signed package holds"
    return 1
  fi
}

# Fetches the chain into folder $1 and checks each file before the next.
i386_fetch() {
  local dir=$1
  i386_get "dists/$i386_suite/InRelease" "$dir/InRelease" || return 1
  i386_check_release "$dir" || return 1
  i386_get "dists/$i386_suite/main/binary-amd64/Packages.xz" "$dir/Packages.xz" || return 1
  i386_check_packages "$dir" || return 1
  i386_get "$i386_deb_file" "$dir/qemu-user.deb" || return 1
  i386_check_deb "$dir" || return 1
  if ! i386_packaged_binary "$dir" >"$dir/qemu-i386-$i386_version" ||
    ! chmod 0755 "$dir/qemu-i386-$i386_version"; then
    i386_refuse "qemu-user.deb holds no usr/bin/qemu-i386"
    return 1
  fi
}

# Prints the path of Debian 13's qemu-i386, fetched once and checked at every
# call; says why and returns 1 where it has none it can trust.
i386_fast_emulator() {
  local dir
  dir=$(i386_cache_dir)
  # Kept by earlier versions of this script beside the cache, with nothing to
  # check them against.
  rm -f "${dir%/*}"/qemu-i386-*
  if [ -e "$dir" ] || [ -L "$dir" ]; then
    if i386_check_kept "$dir"; then
      echo "$dir/qemu-i386-$i386_version"
      return 0
    fi
    echo "!! the cache $dir is removed, and fetched again" >&2
    rm -rf "$dir" || return 1
  fi
  local tool
  for tool in gpgv curl xz dpkg-deb sha256sum; do
    command -v "$tool" >/dev/null || { i386_refuse "$tool is not installed"; return 1; }
  done
  [ -r "$i386_keyring" ] || { i386_refuse "no keyring $i386_keyring"; return 1; }
  local work
  work=$(mktemp -d) || return 1
  if ! i386_fetch "$work"; then
    rm -rf "$work"
    return 1
  fi
  rm -f "$work/Release"
  if ! mkdir -p "${dir%/*}" || ! mv "$work" "$dir"; then
    rm -rf "$work"
    i386_refuse "could not keep it in $dir"
    return 1
  fi
  chmod 0755 "$dir"
  echo "$dir/qemu-i386-$i386_version"
}

i386_unregister() {
  if [ -e "$i386_binfmt_dir/brenvale-i386" ]; then
    echo -1 | i386_sudo tee "$i386_binfmt_dir/brenvale-i386" >/dev/null || return 1
  fi
}

i386_register() {
  local interpreter=$1
  i386_unregister || return 1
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
  local fast cache
  cache=$(i386_cache_dir)
  if fast=$(i386_fast_emulator) && [ -n "$fast" ]; then
    if [ "$current" != "$fast" ]; then
      echo "== 32-bit programs start through $fast"
      i386_register "$fast" || true
    fi
  else
    # An entry of ours whose file failed the check is not left in place.
    case $current in "$cache"/*)
      i386_unregister || true
      current=$(i386_emulator)
      ;;
    esac
    if [ -z "$current" ] && [ -x /usr/bin/qemu-i386-static ]; then
      current=/usr/bin/qemu-i386-static
      i386_register "$current" || true
    fi
    echo "!! no checked Debian 13 qemu-i386 could be had: 32-bit programs start through"
    echo "!! ${current:-no emulator} (Debian 12's is about a minute a program)"
  fi
  i386_programs_start
}
