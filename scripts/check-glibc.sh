#!/usr/bin/env bash
# Checks the release in dist/: no Linux program there needs a glibc symbol
# version above 2.31, the launcher asks for the loader that autorun.sh names,
# the starter setup.ini is clean, and the release launcher shows its window
# under Xvfb both on this machine and inside the Debian 11 tree that
# scripts/release.sh made, started directly and, without its exec bit, by
# autorun.sh. Prints each program's size and glibc need.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/lib/debian11.sh
source scripts/with-display.sh
limit=2.31
dist=$repo/dist
fail=0

[ -x "$dist/brenvale" ] || { echo "no $dist/brenvale: run scripts/release.sh first" >&2; exit 1; }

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
done < <(find "$dist" -type f | sort)
if [ -f "$dist/brenvale.exe" ]; then
  printf '%-24s %9d  (Windows)\n' brenvale.exe "$(stat -c %s "$dist/brenvale.exe")"
else
  echo "FAIL: dist/ has no brenvale.exe, so Windows users could not open the menu" >&2
  fail=1
fi

# Without its exec bit the launcher starts only through the loader that
# autorun.sh names, and only while it is dynamically linked.
cmake -DEXE="$dist/brenvale" -DAUTORUN="$dist/autorun.sh" -P tests/LauncherInterpreter.cmake || fail=1

# The starter menu must be correct as it is copied.
if ! "$dist/authoring/brenvale-check" "$dist"; then
  echo "FAIL: brenvale-check finds problems in the starter setup.ini" >&2
  fail=1
fi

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
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
cp "$dist"/brenvale "$dist"/setup.ini "$medium/"
shows_window "on this machine" "$medium/here.xwd" "$medium/brenvale" || fail=1
# The brand is appended after the image: a branded copy must still start.
mkdir -p "$medium/branded"
cp "$dist/setup.ini" "$medium/branded/"
"$dist/authoring/brenvale-brand" --picture resources/background.bmp --icon resources/brenvale.ico \
  --site https://example.org/branded "$dist/brenvale" "$medium/branded/brenvale" >/dev/null
shows_window "when branded" "$medium/branded.xwd" "$medium/branded/brenvale" || fail=1
# As a FAT stick or a disc without Rock Ridge gives it: no exec bit, so autorun.sh
# starts it through the loader.
mkdir -p "$medium/bare"
cp "$dist"/brenvale "$dist"/setup.ini "$dist"/autorun.sh "$medium/bare/"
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
  cp "$dist"/brenvale "$dist"/setup.ini "$debian11_tree/root/medium/"
  echo "in the tree: $(debian11_run /usr/bin/ldd --version | head -n 1)"
  shows_window "in Debian 11" "$medium/debian11.xwd" debian11_run /root/medium/brenvale || fail=1
  # Its loader, glibc 2.31's, must hand the launcher its own path too.
  mkdir -p "$debian11_tree/root/medium/bare"
  cp "$dist"/brenvale "$dist"/setup.ini "$dist"/autorun.sh "$debian11_tree/root/medium/bare/"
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
