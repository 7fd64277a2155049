#!/usr/bin/env bash
# The emulator fetch of scripts/lib/i386-programs.sh against archives made
# here (file:// mirrors signed by throwaway keys): a forged archive, a good
# signature over a tampered package index, a tampered package and a damaged
# cache are each refused and leave nothing installed or registered; a good
# archive gives its emulator, registered through a stand-in. Nothing here
# reaches the network, the real cache or binfmt_misc.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
repo=$PWD
work=$(mktemp -d /tmp/brenvale-i386-test.XXXXXX)
trap 'gpgconf --homedir "$work/gnupg-good" --kill all 2>/dev/null
      gpgconf --homedir "$work/gnupg-other" --kill all 2>/dev/null
      rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Two throwaway keys: the archive's own and another.
make_key() {
  mkdir -m 700 "$work/gnupg-$1"
  gpg --homedir "$work/gnupg-$1" --batch --quiet --passphrase '' \
    --quick-gen-key "Brenvale test $1 <$1@test.invalid>" ed25519 sign never 2>/dev/null ||
    { echo "could not make a test key" >&2; exit 1; }
  gpg --homedir "$work/gnupg-$1" --batch --quiet --export >"$work/$1.gpg"
}
make_key good
make_key other

# An archive like Debian's: InRelease (clear-signed by key $2) naming
# Packages.xz by hash, naming the qemu-user package by hash, holding a
# stand-in usr/bin/qemu-i386 (never run).
make_archive() {
  local a=$work/$1 key=$2 deb=pool/main/q/qemu/qemu-user_10.0.0_amd64.deb
  mkdir -p "$a/pkg/usr/bin" "$a/pkg/DEBIAN" "$a/dists/trixie/main/binary-amd64" "$a/${deb%/*}"
  printf '#!/bin/sh\necho stand-in for %s\n' "$1" >"$a/pkg/usr/bin/qemu-i386"
  chmod 0755 "$a/pkg/usr/bin/qemu-i386"
  printf 'Package: qemu-user\nVersion: 1:10.0.0+ds-1\nArchitecture: amd64\nMaintainer: t <t@test.invalid>\nDescription: stand-in\n' \
    >"$a/pkg/DEBIAN/control"
  dpkg-deb --root-owner-group -b "$a/pkg" "$a/$deb" >/dev/null || exit 1
  { printf 'Package: qemu-system\nVersion: 1\nFilename: pool/other.deb\nSHA256: %064d\n\n' 0
    printf 'Package: qemu-user\nVersion: 1:10.0.0+ds-1\nFilename: %s\nSHA256: %s\n' \
      "$deb" "$(sha256sum <"$a/$deb" | cut -d' ' -f1)"; } |
    xz >"$a/dists/trixie/main/binary-amd64/Packages.xz"
  local p=$a/dists/trixie/main/binary-amd64/Packages.xz
  printf 'Origin: Debian\nSuite: testing\nCodename: trixie\nSHA256:\n %s %s main/binary-amd64/Packages.xz\n' \
    "$(sha256sum <"$p" | cut -d' ' -f1)" "$(stat -c %s "$p")" >"$a/Release"
  gpg --homedir "$work/gnupg-$key" --batch --quiet --yes --clearsign \
    -o "$a/dists/trixie/InRelease" "$a/Release" || exit 1
}

# Runs the fetch and the registration in a shell of their own with every seam
# set; prints what it printed, and records registrations in $work/registered.
run() {
  local archive=$1 keyring=$2 cache=$3
  mkdir -p "$work/binfmt"
  : >"$work/binfmt/register"
  BRENVALE_DEBIAN_MIRROR="file://$work/$archive" BRENVALE_ARCHIVE_KEYRING=$keyring \
    BRENVALE_I386_CACHE=$cache BRENVALE_BINFMT_DIR=$work/binfmt bash -c '
    source scripts/lib/i386-programs.sh
    i386_register() { echo "$1" >>"'"$work"'/registered"; }
    i386_unregister() { echo unregister >>"'"$work"'/registered"; }
    i386_sudo() { echo "i386_sudo $*" >>"'"$work"'/registered"; return 1; }
    i386_programs_start() { return 1; }
    enable_i386_programs' 2>&1
}

# Refused: the messages name the fault, the cache holds no emulator, and no
# registration names the cache.
expect_refused() {
  local name=$1 output=$2 message=$3 cache=$4
  echo "--- $name:"
  echo "$output" | sed 's/^/    /'
  grep -qF "refused: $message" <<<"$output" || fail "$name: no message \"$message\""
  grep -q 'no checked Debian 13 qemu-i386 could be had' <<<"$output" ||
    fail "$name: does not say that it falls back"
  if [ -n "$(find "$cache" -name 'qemu-i386*' 2>/dev/null)" ]; then
    fail "$name: an emulator was left in the cache: $(find "$cache" -name 'qemu-i386*')"
  fi
  if grep -qF "$cache" "$work/registered" 2>/dev/null; then
    fail "$name: registered $(cat "$work/registered")"
  fi
  rm -f "$work/registered"
}

make_archive good good
make_archive forged other
# Signed by the archive's key, but its Packages.xz changed afterwards.
make_archive tampered-index good
printf 'Package: qemu-user\nVersion: 1:10.0.0+ds-1\nFilename: pool/evil.deb\nSHA256: %064d\n' 1 |
  xz >"$work/tampered-index/dists/trixie/main/binary-amd64/Packages.xz"
# The index as signed, the package behind it changed.
make_archive tampered-deb good
printf 'changed' >>"$work/tampered-deb/pool/main/q/qemu/qemu-user_10.0.0_amd64.deb"

# Signed by a key the keyring lacks: the real Debian keyring, as the default.
out=$(run forged /usr/share/keyrings/debian-archive-keyring.gpg "$work/cache-forged")
expect_refused "forged archive (other key, Debian's keyring)" "$out" \
  "the release file has no good signature by a key of" "$work/cache-forged"
out=$(run forged "$work/good.gpg" "$work/cache-forged2")
expect_refused "forged archive (other key, the archive's keyring)" "$out" \
  "the release file has no good signature by a key of" "$work/cache-forged2"
out=$(run tampered-index "$work/good.gpg" "$work/cache-index")
expect_refused "good signature, tampered package index" "$out" \
  "Packages.xz does not have the hash the signed release file gives" "$work/cache-index"
out=$(run tampered-deb "$work/good.gpg" "$work/cache-deb")
expect_refused "good index, tampered package" "$out" \
  "qemu-user.deb does not have the hash the signed package index gives" "$work/cache-deb"

# The good archive: fetched, kept, registered; a binary that an earlier
# version of the script kept unchecked beside the cache is removed.
cache=$work/cache
mkdir -p "$cache"
printf 'unchecked' >"$cache/qemu-i386-1_9.0"
out=$(run good "$work/good.gpg" "$cache")
echo "--- good archive:"
echo "$out" | sed 's/^/    /'
kept=$cache/i386/qemu-i386-1_10.0.0_ds-1
[ -x "$kept" ] || fail "good archive: no $kept"
[ ! -e "$cache/qemu-i386-1_9.0" ] || fail "good archive: the unchecked binary is still kept"
[ "$(cat "$work/registered" 2>/dev/null)" = "$kept" ] ||
  fail "good archive: registered \"$(cat "$work/registered" 2>/dev/null)\", not $kept"
rm -f "$work/registered"
# Kept and checked again, offline: the archive is gone.
mv "$work/good" "$work/good-away"
out=$(run good "$work/good.gpg" "$cache")
[ "$(cat "$work/registered" 2>/dev/null)" = "$kept" ] ||
  fail "kept emulator: not registered again from the cache ($out)"
rm -f "$work/registered"

# The damaged cache: the kept binary changed, the archive unreachable.
printf 'changed' >>"$kept"
out=$(run good "$work/good.gpg" "$cache")
expect_refused "damaged cache" "$out" \
  "the cached $kept is not the one the signed package holds" "$cache"
[ ! -e "$cache/i386" ] || fail "damaged cache: not removed"

# With the archive back, fetched afresh.
mv "$work/good-away" "$work/good"
out=$(run good "$work/good.gpg" "$cache")
[ "$(cat "$work/registered" 2>/dev/null)" = "$kept" ] ||
  fail "after the damaged cache: not fetched again ($out)"
rm -f "$work/registered"

# A cached release file whose signature no longer holds (the keyring changed).
out=$(run good "$work/other.gpg" "$cache")
expect_refused "kept chain, keyring without its key" "$out" \
  "the release file has no good signature by a key of" "$cache"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all cases refused or taken as they should be"
