#!/usr/bin/env bash
# The release's 64-bit ARM launcher (DIST/medium/brenvale-arm64, default dist/),
# tested where it runs here: through qemu-aarch64 on the arm64 halves of the
# libraries it links (scripts/install-deps.sh installs both), on the X
# server DISPLAY names or a virtual one of its own. For each case (the demo, the layout fixture, a branded
# copy) both release launchers are started from the same medium and driven
# alike (keys, pointer, a press that opens a sub-menu): every picture of the
# ARM launcher's window must be the x86-64 launcher's, pixel for pixel. Then
# autorun.sh, told by a stand-in uname that the machine is aarch64, must
# start the ARM launcher and open nothing of the other. That start runs in a
# user namespace of its own, where qemu-aarch64 is registered for ARM
# programs (a binfmt_misc of that namespace: the machine's stays as it is).
# Where this machine cannot run ARM programs, it says so and fails.
#   scripts/arm64-test.sh [DIST]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
dist=$(cd "${1:-dist}" && pwd)
source scripts/lib/release-names.sh
arm=$dist/medium/$arm64_launcher
x86=$dist/medium/brenvale
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}
[ -f "$arm" ] && [ -f "$x86" ] || fail "no $arm64_launcher and brenvale in $dist/medium: run scripts/release.sh first"
qemu=$(command -v qemu-aarch64-static) ||
  fail "this machine cannot run ARM programs: qemu-aarch64-static is missing (scripts/install-deps.sh installs it)"
[ -e /lib/ld-linux-aarch64.so.1 ] ||
  fail "this machine cannot run ARM programs: no arm64 C library (libc6:arm64; scripts/install-deps.sh installs it)"
got=$("$qemu" -L / "$arm" --version 2>&1) || true
[ "$got" = "brenvale $release_version" ] ||
  fail "the ARM launcher does not run through qemu-aarch64 here (it said: $got); scripts/install-deps.sh installs its libraries"

source scripts/with-display.sh
work=$(mktemp -d)
trap 'rm -rf "$work"; stop_display' EXIT
failed=0
check() {  # OK TEXT
  if [ "$1" -eq 0 ]; then printf 'ok   %s\n' "$2"; else printf 'FAIL %s\n' "$2"; failed=1; fi
}

# The window's picture once it has stopped changing (the emulated launcher
# paints more slowly).
settled_shot() {  # WINDOW OUT
  local previous=$work/previous.xwd
  xwd -silent -id "$1" >"$previous" 2>/dev/null || return 1
  for _ in $(seq 1 60); do
    sleep 0.3
    xwd -silent -id "$1" >"$2" 2>/dev/null || return 1
    cmp -s "$previous" "$2" && return 0
    cp "$2" "$previous"
  done
  return 1
}

# Starts a launcher, takes the window's picture at start and after each step,
# into OUT-0.xwd, OUT-1.xwd, ..., then closes it with Esc.
# A step is "key NAME", "move X Y" or "click X Y" (window coordinates).
drive() {  # OUT STEPS COMMAND...
  local out=$1 steps=$2 pid wid n=0 step
  shift 2
  xdotool mousemove 0 0
  "$@" >/dev/null 2>&1 &
  pid=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --class Brenvale 2>/dev/null | head -n 1) || true
  if [ -z "$wid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  xdotool windowfocus --sync "$wid"
  settled_shot "$wid" "$out-0.xwd" || return 1
  while IFS= read -r step; do
    [ -n "$step" ] || continue
    set -- $step
    case $1 in
      key) xdotool key "$2" ;;
      move) xdotool mousemove --window "$wid" "$2" "$3" ;;
      click) xdotool mousemove --window "$wid" "$2" "$3" click 1 ;;
    esac
    n=$((n + 1))
    settled_shot "$wid" "$out-$n.xwd" || return 1
  done <<<"$steps"
  for _ in 1 2 3; do
    kill -0 "$pid" 2>/dev/null || break
    xdotool key Escape
    sleep 1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# A medium holding both launchers beside the folder's files.
medium() {  # FOLDER NAME
  local m=$work/$2
  mkdir -p "$m"
  cp -r "$1"/. "$m/"
  cp "$x86" "$m/brenvale"
  cp "$arm" "$m/$arm64_launcher"
  cp "$dist/medium/autorun.sh" "$m/"
  printf '%s\n' "$m"
}

# The entries' middles in the plain layout: 30 pixels apart from 132, at x 95.
keys=$'key Down\nkey Down\nkey Up\nmove 95 222\nmove 95 252'
demo=$(medium examples/demo demo)
layout=$(medium tests/checker/layout layout)
branded=$(medium examples/demo branded)
convert -size 400x350 gradient:'#1c4a82'-'#e8eef4' -fill '#ef3138' -pointsize 40 \
  -annotate +24+60 'Example' "$work/picture.png"
"$dist/authoring/brenvale-brand" --picture "$work/picture.png" --title "Example" \
  --site https://example.org/arm "$x86" "$branded/brenvale" "$arm" "$branded/$arm64_launcher" >/dev/null
compare() {  # NAME MEDIUM STEPS
  local name=$1 m=$2 steps=$3 total same=0 i distinct
  drive "$work/$name-x86" "$steps" "$m/brenvale" || true
  drive "$work/$name-arm" "$steps" "$qemu" -L / "$m/$arm64_launcher" || true
  total=$(($(grep -c . <<<"$steps") + 1))
  for i in $(seq 0 $((total - 1))); do
    [ -s "$work/$name-x86-$i.xwd" ] && cmp -s "$work/$name-x86-$i.xwd" "$work/$name-arm-$i.xwd" &&
      same=$((same + 1))
  done
  # The steps change the window: pictures that never differ would prove nothing.
  distinct=$(sha256sum "$work/$name-x86-"*.xwd | awk '{print $1}' | sort -u | wc -l)
  check $((same != total || distinct < 3)) "$name: the ARM launcher's window is the x86-64 one's at start and after each of $((total - 1)) steps ($same of $total pictures the same; $distinct different pictures)"
}
compare demo "$demo" "$keys"$'\nclick 95 282\nkey Down'
compare layout "$layout" "$keys"
compare branded "$branded" "$keys"

# autorun.sh on a machine whose uname says aarch64: ARM programs run through
# qemu-aarch64, registered in a namespace of this test's own.
mkdir -p "$work/bin"
cat >"$work/bin/uname" <<'EOF'
#!/bin/sh
[ "$1" = -m ] && { printf '%s\n' aarch64; exit 0; }
exec /bin/uname "$@"
EOF
chmod +x "$work/bin/uname"
cat >"$work/aarch64.sh" <<'EOF'
# In the namespace: qemu-aarch64 for ARM programs, then the command.
set -e
mkdir -p "$WORK/binfmt"
mount -t binfmt_misc binfmt_misc "$WORK/binfmt"
printf '%s' ':qemu-aarch64:M::\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$QEMU"':F' \
  >"$WORK/binfmt/register"
exec "$@"
EOF
if ! WORK=$work QEMU=$qemu unshare --user --map-root-user --mount sh "$work/aarch64.sh" \
  "$demo/$arm64_launcher" --version >/dev/null 2>&1; then
  fail "this machine cannot start ARM programs by name: no user namespace with a binfmt_misc of its own (Linux 6.7 and later)"
fi
drive "$work/autorun" "" env WORK="$work" QEMU="$qemu" PATH="$work/bin:$PATH" \
  unshare --user --map-root-user --mount sh "$work/aarch64.sh" \
  strace -f -qq -o "$work/autorun.trace" -e trace=execve,open,openat,stat,newfstatat,access,faccessat,faccessat2 \
  sh "$demo/autorun.sh" || true
cmp -s "$work/autorun-0.xwd" "$work/demo-x86-0.xwd"
check $? "autorun.sh with uname -m saying aarch64 shows the menu"
grep -q "execve(\"$demo/$arm64_launcher\"" "$work/autorun.trace"
check $? "autorun.sh started $arm64_launcher"
! grep -q "\"$demo/brenvale\"" "$work/autorun.trace"
check $? "autorun.sh looked at nothing of the x86-64 launcher"

[ "$failed" -eq 0 ] && echo "ARM launcher checks passed" || echo "ARM launcher checks FAILED" >&2
exit "$failed"
