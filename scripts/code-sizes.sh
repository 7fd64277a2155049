#!/usr/bin/env bash
# Prints the largest source files and functions of the program (src/), in
# lines, largest first: where a file holds several concerns or a function
# several steps, it shows here first. Usage: scripts/code-sizes.sh [N] [DIR]
set -euo pipefail
n=${1:-12}
dir=${2:-$(dirname "$0")/../src}
command -v ctags >/dev/null || { echo "needs universal-ctags" >&2; exit 2; }
cd "$dir"
echo "files (lines):"
find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | xargs wc -l | grep -v ' total$' |
  sort -rn | head -n "$n" | awk '{ printf "  %5d  %s\n", $1, $2 }'
echo "functions (lines, from the signature to the closing brace):"
ctags -R --languages=C++ --kinds-C++=f --fields=+ne -x --_xformat='%{line}	%{end}	%{scope}	%N	%F' . 2>/dev/null |
  awk -F'\t' '{
    s = $3; gsub(/(brenvale|__anon[0-9a-f]+)(::|$)/, "", s); sub(/::$/, "", s)
    f = $5; sub(/^\.\//, "", f)
    printf "%d\t%s%s\t%s\n", $2 - $1 + 1, (s == "" ? "" : s "::"), $4, f
  }' | sort -rn | head -n "$n" | awk -F'\t' '{ printf "  %5d  %s (%s)\n", $1, $2, $3 }'
