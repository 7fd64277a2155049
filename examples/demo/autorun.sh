#!/bin/sh
# Started by the desktop when this medium is inserted (the freedesktop
# autostart convention for removable media), as `/bin/sh /media/USER/LABEL/autorun.sh`,
# or by hand as `sh autorun.sh`: runs the launcher for this computer that lies
# beside this script, brenvale on a 64-bit PC, brenvale-arm64 on 64-bit ARM,
# and reads nothing of the other.
say() { printf '%s\n' "autorun.sh: $*" >&2; }
here=$(dirname -- "$0")
# A folder named like an option ("-Disc") must reach exec and the loader as a path.
case $here in -*) here=./$here ;; esac
machine=$(uname -m)
case $machine in
  x86_64 | amd64) launcher=brenvale loader=/lib64/ld-linux-x86-64.so.2 kind="a 64-bit PC (x86-64)" ;;
  aarch64 | arm64 | armv8*) launcher=brenvale-arm64 loader=/lib/ld-linux-aarch64.so.1 kind="64-bit ARM" ;;
  *)
    say "this menu runs on Linux on 64-bit PCs (x86-64) and 64-bit ARM; this computer is $machine"
    exit 1
    ;;
esac
if [ ! -f "$here/$launcher" ]; then
  say "there is no launcher for this computer ($kind) at $here/$launcher"
  exit 1
fi

# From a disc, the launcher's file read through once, in order: the start then
# finds every page it touches in memory, whatever this system's kernel reads
# ahead, instead of sending the drive's head back and forth to page them in
# (a tenth of a second each time on a DVD). The launcher and a brand fit the
# first 2 MiB; anything appended past them is not read.
read_through() { dd if="$here/$launcher" of=/dev/null bs=65536 count=32 >/dev/null 2>&1 || true; }

# No program may run from a medium mounted noexec: not the launcher, nor the
# loader on its behalf. The mount table says so (its fields escape blanks and
# backslashes as octal); the shell's own test cannot (busybox's -x reads only
# the mode).
mounted_noexec() {
  dir=$(cd -- "$here" && pwd -P) || return 1
  awk -v dir="$dir" '
    function unescape(s) {
      gsub(/\\040/, " ", s); gsub(/\\011/, "\t", s); gsub(/\\012/, "\n", s); gsub(/\\134/, "\\", s)
      return s
    }
    {
      point = unescape($5)
      if ((point == "/" || index(dir "/", point "/") == 1) && length(point) >= length(best)) {
        best = point; options = $6
      }
    }
    END { exit !(options ~ /(^|,)noexec(,|$)/) }' /proc/self/mountinfo
}
if mounted_noexec; then
  say "this medium is mounted with noexec, so this system runs no program from it." \
    "Copy the folder $here to your disk and run autorun.sh there," \
    "or mount the medium again without noexec."
  exit 1
fi

if [ -x "$here/$launcher" ]; then
  read_through
  exec "$here/$launcher"
fi

# A FAT stick (mounted with showexec) or a disc without Rock Ridge (mode 0400)
# leaves the launcher without its exec bit, and chmod cannot add one there.
# Such mounts are not noexec, so the system's dynamic loader may still map
# and run it, and the launcher then finds its own folder from the path given.
if [ -x "$loader" ]; then
  read_through
  exec "$loader" "$here/$launcher"
fi
say "$here/$launcher has no exec bit here, and without $loader" \
  "(Linux with glibc on $kind) nothing else can start it: copy the folder to your disk," \
  "run chmod +x $launcher there and start it"
exit 1
