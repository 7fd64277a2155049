#!/usr/bin/env bash
# Peak memory of reading one large setup file, as a multiple of its size.
# The reader keeps one copy of the file's bytes; what it adds on top grows
# with the number of keys and sections, not with their length.
#
#   scripts/measure-reader-memory.sh [SIZE_MB]      (default 1024)
#
# Needs build/brenvale-check (scripts/test.sh builds it); reads each file with
# `brenvale-check --section`, which loads the file once and prints one section.
set -euo pipefail
cd "$(dirname "$0")/.."
size_mb=${1:-1024}
exe=build/brenvale-check
[ -x "$exe" ] || { echo "build $exe first (scripts/test.sh)" >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

make_file() {  # shape -> $dir/setup.ini of about size_mb MiB
  python3 - "$1" "$size_mb" "$dir/setup.ini" <<'PY'
import sys
shape, mb, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
target = mb << 20
with open(path, "w", newline="") as f:
    n = i = 0
    while n < target:
        if shape == "descriptions":
            s = (f"[MainMenu{i}]\r\nCaption=Entry {i}\r\nLink=docs\\file{i}.pdf\r\nDescription="
                 + "A longer description of what this entry opens and why. " * 18 + "\r\n\r\n")
        elif shape == "ignored":
            s = f"this line of prose has no equals sign and is ignored by the reader {i}\r\n"
        else:
            s = (f"[MainMenu{i}]\nCaption=Entry {i}\nLink=docs\\file{i}.pdf\n"
                 f"Description=The description of entry {i}.\n\n")
        f.write(s)
        n += len(s)
        i += 1
    f.write("[Languages]\nEnglish=setup.ini\n")
PY
}

printf '%-44s %10s %12s %8s\n' "file shape" "size (MB)" "peak (MB)" "ratio"
for shape in descriptions ignored short; do
  make_file "$shape"
  bytes=$(stat -c %s "$dir/setup.ini")
  peak_kb=$( { /usr/bin/time -f "%M" "$exe" --section setup.ini Languages "$dir" >/dev/null; } 2>&1 | tail -n 1)
  case $shape in
    descriptions) label="item sections with 1 KB descriptions" ;;
    ignored) label="lines the reader ignores" ;;
    short) label="item sections of 80 bytes (3 short keys)" ;;
  esac
  awk -v l="$label" -v b="$bytes" -v p="$peak_kb" \
    'BEGIN { printf "%-44s %10.0f %12.0f %8.2f\n", l, b / 1048576, p / 1024, p * 1024 / b }'
done
