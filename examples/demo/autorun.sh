#!/bin/sh
# Started by the desktop when this medium is inserted (the freedesktop
# autostart convention for removable media), as `/bin/sh /media/USER/LABEL/autorun.sh`,
# or by hand as `sh autorun.sh`: runs the launcher that lies beside this script.
here=$(dirname "$0")
if [ ! -f "$here/brenvale" ]; then
  echo "autorun.sh: there is no launcher at $here/brenvale" >&2
  exit 1
fi
# From a disc, the launcher's file read through once, in order: the start then
# finds every page it touches in memory, whatever this system's kernel reads
# ahead, instead of sending the drive's head back and forth to page them in
# (a tenth of a second each time on a DVD).
cat "$here/brenvale" >/dev/null 2>&1 || true
if [ -x "$here/brenvale" ]; then
  exec "$here/brenvale"
fi
# A FAT stick (mounted with showexec) or a disc without Rock Ridge (mode 0400)
# leaves the launcher without its exec bit, and chmod cannot add one there.
# Such mounts are not noexec, so the system's dynamic loader may still map
# and run it, and the launcher then finds its own folder from the path given.
loader=/lib64/ld-linux-x86-64.so.2
if [ -x "$loader" ]; then
  exec "$loader" "$here/brenvale"
fi
echo "autorun.sh: $here/brenvale has no exec bit here, and without $loader" \
  "(x86-64 Linux with glibc) nothing else can start it: copy the folder to your disk," \
  "run chmod +x brenvale there and start it" >&2
exit 1
