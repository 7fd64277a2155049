#!/usr/bin/env bash
# Checks the release in dist/: no Linux program there needs a glibc symbol
# version above 2.31 (both launchers, x86-64 and ARM, among them, each at most
# 1 MB), each launcher asks for the loader that autorun.sh names for it,
# every program and the exe carry the project's version, the starter setup.ini
# and the demo example are clean, the archive holds the release and SHA256SUMS
# matches it, and the release launcher shows its window under Xvfb both on this
# machine and inside the Debian 11 tree that scripts/release.sh made, started
# directly and, without its exec bit, by autorun.sh. Prints each program's
# size and glibc need.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/lib/debian11.sh
source scripts/with-display.sh
source scripts/lib/release-names.sh
limit=2.31
dist=$repo/dist
medium_dist=$dist/medium
fail=0

[ -x "$medium_dist/brenvale" ] ||
  { echo "no $medium_dist/brenvale: run scripts/release.sh first" >&2; exit 1; }
# Both Linux launchers (x86-64 and 64-bit ARM) within the same budget.
for f in brenvale "$arm64_launcher"; do
  if [ ! -x "$medium_dist/$f" ]; then
    echo "FAIL: dist/medium/ has no $f" >&2
    fail=1
  elif [ "$(stat -c %s "$medium_dist/$f")" -gt $((1024 * 1024)) ]; then
    echo "FAIL: $f is larger than 1 MB" >&2
    fail=1
  fi
done

echo "program                      bytes  needs"
while IFS= read -r f; do
  head -c 4 "$f" | grep -q $'\x7fELF' || continue
  need=$(objdump -T "$f" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
  printf '%-24s %9d  GLIBC_%s\n' "${f#"$dist"/}" "$(stat -c %s "$f")" "${need:-none}"
  if [ -n "$need" ] && [ "$(printf '%s\n%s\n' "$need" "$limit" | sort -V | tail -n 1)" != "$limit" ]; then
    echo "FAIL: ${f#"$dist"/} needs GLIBC_$need, above $limit:" >&2
    objdump -T "$f" | grep -E "GLIBC_([3-9]|2\.(3[2-9]|[4-9][0-9]))" >&2 || true
    fail=1
  fi
done < <(find "$medium_dist" "$dist/authoring" -type f | sort)
if [ -f "$medium_dist/brenvale.exe" ]; then
  printf '%-24s %9d  (Windows)\n' medium/brenvale.exe "$(stat -c %s "$medium_dist/brenvale.exe")"
  # Read whole from the disc before it runs, as the build marked it.
  if ! /usr/bin/python3 - "$medium_dist/brenvale.exe" <<'PY'
import sys, pefile
pe = pefile.PE(sys.argv[1], fast_load=True)
flags = pe.FILE_HEADER.Characteristics
sys.exit(0 if flags & 0x0C00 == 0x0C00 and pe.OPTIONAL_HEADER.CheckSum == pe.generate_checksum() else 1)
PY
  then
    echo "FAIL: brenvale.exe lacks a run-from-swap flag or its checksum is wrong" >&2
    fail=1
  fi
  if [ "$(stat -c %s "$medium_dist/brenvale.exe")" -gt $((400 * 1024)) ]; then
    echo "FAIL: brenvale.exe is larger than 400 KiB" >&2
    fail=1
  fi
else
  echo "FAIL: dist/medium/ has no brenvale.exe, so Windows users could not open the menu" >&2
  fail=1
fi

# Without its exec bit the launcher starts only through the loader that
# autorun.sh names, and only while it is dynamically linked.
for f in brenvale "$arm64_launcher"; do
  cmake -DEXE="$medium_dist/$f" -DAUTORUN="$medium_dist/autorun.sh" \
    -P tests/LauncherInterpreter.cmake || fail=1
done

# Every program says the version that the archive is named after.
for p in "$medium_dist/brenvale" "$dist"/authoring/*; do
  cmake -DEXE="$p" -DNAME="${p##*/}" -DVERSION="$release_version" \
    -DNO_OTHER_ARGUMENTS="$([ "${p##*/}" = brenvale ] && echo ON || echo OFF)" \
    -P tests/ProgramVersion.cmake || fail=1
done
# The exe has no console to print on: its version is in its version information
# (UTF-16 strings, each value after its name).
exe_version=$(strings -n 3 -el "$medium_dist/brenvale.exe" | grep -A1 -x ProductVersion | tail -n 1)
if [ "$exe_version" = "$release_version" ]; then
  echo "versions: $release_version in every program and in brenvale.exe's version information"
else
  echo "FAIL: brenvale.exe's version information says \"$exe_version\", not $release_version" >&2
  fail=1
fi

# The starter menu must be correct as it is copied, and the example as it lies.
for folder in "$medium_dist" "$dist/examples/demo"; do
  if ! "$dist/authoring/brenvale-check" "$folder"; then
    echo "FAIL: brenvale-check finds problems in ${folder#"$dist"/}" >&2
    fail=1
  fi
done

# The archive: what SHA256SUMS names, one folder holding the release as it lies in dist/.
unpacked=$(mktemp -d)
if ! (cd "$dist" && sha256sum --quiet -c SHA256SUMS); then
  echo "FAIL: dist/SHA256SUMS does not match the archive" >&2
  fail=1
elif ! tar -C "$unpacked" -xzf "$dist/$release_archive" ||
  [ "$(ls -A "$unpacked")" != "$release_name" ]; then
  echo "FAIL: $release_archive does not unpack to the one folder $release_name" >&2
  fail=1
else
  listing() { (cd "$1" && find . -mindepth 1 "${@:2}" -printf '%M %P\n' | sort); }
  compare() { diff -r --exclude="$release_archive" --exclude=SHA256SUMS "$dist" "$unpacked/$release_name"; }
  if [ "$(listing "$unpacked/$release_name")" = \
    "$(listing "$dist" ! -name "$release_archive" ! -name SHA256SUMS)" ] && compare >/dev/null; then
    echo "archive: $release_archive, $(stat -c %s "$dist/$release_archive") bytes," \
      "$(listing "$unpacked/$release_name" | wc -l) files and folders, modes and bytes as in dist/"
  else
    echo "FAIL: $release_archive does not hold what dist/ holds" >&2
    compare >&2 || true
    fail=1
  fi
fi
rm -rf "$unpacked"

# Runs the command after `where` and `shot`, waits for the launcher's window,
# writes its picture to `shot` (xwd), closes it with Esc and waits for the
# launcher to end.
shows_window() {
  local where=$1 shot=$2 pid wid
  shift 2
  "$@" &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --class Brenvale 2>/dev/null | head -n 1) || true
  if [ -z "$wid" ]; then
    echo "FAIL: the launcher showed no window $where" >&2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  echo "window $wid shown $where: $(xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w " x " h }')"
  sleep 0.5  # the first paint
  xwd -silent -id "$wid" >"$shot"
  # Input through XTEST goes to the focused window; there is no window manager.
  xdotool windowfocus --sync "$wid" && xdotool key Escape
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the launcher $where did not close on Esc" >&2
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  wait "$pid" || { echo "FAIL: the launcher $where ended with status $?" >&2; return 1; }
}

# On this machine, from a copy of the medium.
medium=$(mktemp -d)
cleanup() {
  rm -rf "$medium"
  debian11_unmount_all
  stop_display
}
trap cleanup EXIT
cp "$medium_dist"/brenvale "$medium_dist"/setup.ini "$medium/"
shows_window "on this machine" "$medium/here.xwd" "$medium/brenvale" || fail=1
# The brand is appended after the image: a branded copy must still start.
mkdir -p "$medium/branded"
cp "$medium_dist/setup.ini" "$medium/branded/"
"$dist/authoring/brenvale-brand" --picture resources/background.bmp --icon resources/brenvale.ico \
  --site https://example.org/branded "$medium_dist/brenvale" "$medium/branded/brenvale" >/dev/null
shows_window "when branded" "$medium/branded.xwd" "$medium/branded/brenvale" || fail=1
# As a FAT stick or a disc without Rock Ridge gives it: no exec bit, so autorun.sh
# starts it through the loader.
mkdir -p "$medium/bare"
cp "$medium_dist"/brenvale "$medium_dist"/setup.ini "$medium_dist"/autorun.sh "$medium/bare/"
chmod 0444 "$medium/bare/brenvale"
shows_window "without its exec bit" "$medium/bare.xwd" sh "$medium/bare/autorun.sh" || fail=1
# The same menu, from the same folder, as when the kernel started it.
cmp -s "$medium/here.xwd" "$medium/bare.xwd" ||
  { echo "FAIL: without its exec bit the launcher shows another menu" >&2; fail=1; }

# Inside the Debian 11 tree, through the X server's socket.
if [ "$(id -u)" -eq 0 ] && debian11_ready; then
  exec 9>"$debian11_cache/lock"
  flock 9
  debian11_mount_proc
  debian11_mount /tmp/.X11-unix "$debian11_tree/tmp/.X11-unix"
  rm -rf "$debian11_tree/root/medium"
  mkdir -p "$debian11_tree/root/medium"
  cp "$medium_dist"/brenvale "$medium_dist"/setup.ini "$debian11_tree/root/medium/"
  echo "in the tree: $(debian11_run /usr/bin/ldd --version | head -n 1)"
  shows_window "in Debian 11" "$medium/debian11.xwd" debian11_run /root/medium/brenvale || fail=1
  # Its loader, glibc 2.31's, must hand the launcher its own path too.
  mkdir -p "$debian11_tree/root/medium/bare"
  cp "$medium_dist"/brenvale "$medium_dist"/setup.ini "$medium_dist"/autorun.sh \
    "$debian11_tree/root/medium/bare/"
  chmod 0444 "$debian11_tree/root/medium/bare/brenvale"
  shows_window "in Debian 11 without its exec bit" "$medium/debian11-bare.xwd" \
    debian11_run sh /root/medium/bare/autorun.sh || fail=1
  cmp -s "$medium/debian11.xwd" "$medium/debian11-bare.xwd" ||
    { echo "FAIL: in Debian 11 without its exec bit the launcher shows another menu" >&2; fail=1; }
else
  echo "FAIL: no Debian 11 tree (run scripts/release.sh as root)" >&2
  fail=1
fi

[ "$fail" -eq 0 ] && echo "release checks passed" || echo "release checks FAILED" >&2
exit "$fail"
