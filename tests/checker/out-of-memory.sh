#!/usr/bin/env bash
# brenvale-check under an address-space limit, on generated setup files:
# running out of memory is an error (status 2, said on stderr, nothing on
# stdout), never a clean report, and a file of millions of bad lines gives a
# report of bounded size rather than an abort.
#
#   tests/checker/out-of-memory.sh BRENVALE_CHECK
set -euo pipefail
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A menu, then N MiB of one line repeated.
make_medium() {  # folder line MiB
  mkdir -p "$1"
  : > "$1/a.txt"
  python3 - "$1/setup.ini" "$2" "$3" <<'PY'
import sys
path, line, mb = sys.argv[1], sys.argv[2] + "\n", int(sys.argv[3])
with open(path, "w") as f:
    f.write("[MainMenu0]\nCaption=Read me\nLink=a.txt\n")
    block = line * ((1 << 20) // len(line))
    for _ in range(mb):
        f.write(block)
PY
}

limit=$((900 << 20))
make_medium "$dir/small" "[" 0
prlimit --as=$limit "$check" --no-display "$dir/small" > "$dir/out" 2> "$dir/err" ||
  fail "a small medium does not check under the limit: $(cat "$dir/err")"

# 60 MiB of '[' lines need more than the limit leaves.
make_medium "$dir/brackets" "[" 60
status=0
prlimit --as=$limit "$check" --no-display "$dir/brackets" > "$dir/out" 2> "$dir/err" || status=$?
[ "$status" = 2 ] || fail "status $status, expected 2, out of memory"
[ ! -s "$dir/out" ] || fail "out of memory, yet a report: $(head -3 "$dir/out")"
grep -q "out of memory: the check could not finish" "$dir/err" || fail "stderr: $(cat "$dir/err")"

# 40 MiB of '[a]' lines (each a repeated section) under 4 GiB: a bounded report.
make_medium "$dir/sections" "[a]" 40
status=0
prlimit --as=$((4 << 30)) "$check" --no-display "$dir/sections" > "$dir/out" 2> "$dir/err" || status=$?
[ "$status" = 1 ] || fail "status $status, expected 1: $(tail -3 "$dir/err")"
lines=$(wc -l < "$dir/out")
[ "$lines" -le 110 ] || fail "$lines lines of report"
grep -q "section repeated: .*(and [0-9]* more such lines after it, the last at line [0-9]*, not listed one by one)" \
  "$dir/out" || fail "no summary: $(tail -3 "$dir/out")"
echo "out of memory: status 2 with nothing reported; 40 MiB of repeated sections: $lines lines"
