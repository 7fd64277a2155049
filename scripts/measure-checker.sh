#!/usr/bin/env bash
# The checker's time and peak memory on large generated setup files: a menu
# followed by 1 MB of '[' lines (each a finding), 100,000 chained sections
# (one menu of 100,000 items; 100,000 sub-menus, each leading to the next),
# and 100 MB of '[' and of '[a]' lines under a 4 GiB address-space limit.
#
#   scripts/measure-checker.sh [BRENVALE_CHECK]     (default build/brenvale-check)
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
for shape in brackets-1mb items submenus brackets-100mb sections-100mb; do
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
