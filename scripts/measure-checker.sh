#!/usr/bin/env bash
# The checker's time and peak memory on large generated setup files: a menu
# followed by 1 MB of '[' lines (each a finding), 100,000 chained sections
# (one menu of 100,000 items; 100,000 sub-menus, each leading to the next),
# and 100 MB of '[' and of '[a]' lines under a 4 GiB address-space limit.
#
#   scripts/measure-checker.sh [BRENVALE_CHECK]     (default build/brenvale-check)
#
# SMALL=1 leaves the 100 MB files out. Last, where mkfs.vfat and fusefat are
# there, a FAT stick mounted through FUSE is checked.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/brenvale-check}
[ -x "$exe" ] || { echo "build $exe first (scripts/test.sh)" >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

make() {  # name shape
  mkdir -p "$dir/$1"
  : > "$dir/$1/a.txt"
  python3 - "$dir/$1/setup.ini" "$2" <<'PY'
import sys
path, shape = sys.argv[1], sys.argv[2]
with open(path, "w") as f:
    f.write("[MainMenu0]\nCaption=Start\nLink=" + ("{M1}" if shape == "submenus" else "a.txt") + "\n")
    if shape == "brackets-1mb":
        f.write("[\n" * 500000)
    elif shape == "items":
        for i in range(1, 100000):
            f.write(f"[MainMenu{i}]\nCaption=Entry {i}\nLink=a.txt\n")
    elif shape == "submenus":
        for i in range(1, 100000):
            f.write(f"[M{i}0]\nCaption=Step {i}\nLink={{M{i + 1}}}\n")
    elif shape == "brackets-100mb":
        f.write("[\n" * (50 << 20))
    elif shape == "sections-100mb":
        f.write("[a]\n" * (25 << 20))
PY
}

printf '%-42s %8s %10s %7s %8s\n' "input" "seconds" "peak MiB" "status" "lines"
shapes=(brackets-1mb items submenus brackets-100mb sections-100mb)
[ -z "${SMALL:-}" ] || shapes=(brackets-1mb items submenus)
for shape in "${shapes[@]}"; do
  make "$shape" "$shape"
  size=$(du -m "$dir/$shape/setup.ini" | cut -f1)
  status=0
  /usr/bin/time -f "%e %M" -o "$dir/time" prlimit --as=$((4 << 30)) \
    "$exe" --no-display "$dir/$shape" > "$dir/out" 2> "$dir/err" || status=$?
  read -r seconds kb < <(tail -1 "$dir/time")
  printf '%-42s %8s %10s %7s %8s\n' "$shape ($size MB)" "$seconds" "$((kb / 1024))" "$status" \
    "$(wc -l < "$dir/out")"
  rm -rf "${dir:?}/$shape"
done

# A FAT stick as a desktop mounts one, through FUSE: a document, a shell
# script, a program and both launchers, none of them with an exec bit there.
# The launcher starts the script and the program all the same: the check
# passes, with notes.
if command -v mkfs.vfat > /dev/null && command -v fusefat > /dev/null && [ -e /dev/fuse ]; then
  echo
  echo "A FAT stick through fusefat:"
  truncate -s 64M "$dir/stick.img"
  mkfs.vfat -n STICK "$dir/stick.img" > /dev/null
  mkdir "$dir/stick"
  fusefat -o rw+ "$dir/stick.img" "$dir/stick"
  trap 'fusermount -u "$dir/stick" 2>/dev/null || umount "$dir/stick" 2>/dev/null; rm -rf "$dir"' EXIT
  cp build/brenvale "$dir/stick/brenvale"
  windows=build-win32/brenvale.exe
  [ -f "$windows" ] && cp "$windows" "$dir/stick/brenvale.exe"
  cp examples/demo/autorun.sh examples/demo/Readme.txt "$dir/stick/"
  printf '#!/bin/sh\necho installed\n' > "$dir/stick/install.sh"
  mkdir "$dir/stick/tools"
  cp /bin/true "$dir/stick/tools/run"
  printf 'MZ' > "$dir/stick/setup.exe"
  printf '%s\n' "[MainMenu0]" "Caption=Read me" "Link=Readme.txt" \
    "[MainMenu1]" "Caption=Install" "Link=setup.exe" "LinuxLink=install.sh" \
    "[MainMenu2]" "Caption=Run a tool" "Link=setup.exe" "LinuxLink=tools/run" > "$dir/stick/setup.ini"
  grep " $dir/stick " /proc/self/mountinfo | sed 's/^/mount: /'
  status=0
  "$exe" --no-display "$dir/stick" || status=$?
  echo "status $status"
fi
