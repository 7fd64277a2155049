#!/usr/bin/env bash
# The layers and what each may include. The build gives every layer an include
# root of its own (brenvale_layer in CMakeLists.txt), so an include of a layer
# that a target does not link already fails to compile; this script says what
# the build cannot:
#  - a file's own folder is searched first, so src/Mains.* (at the top of src/)
#    and "../" paths reach every layer;
#  - system headers are on every target's path: the menu library (src/Mains.*,
#    src/menu/) has no toolkit, no operating system and no file system in it,
#    and reaches them only through its seams, and the picture decoder is as
#    free of them;
#  - a layer folder holds more than one target: the checker's walk and rules
#    (brenvale_checker) do not draw, only its previews and its program do.
# Fails, naming file and line, at the first include or call out of place.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*'

# Which project headers a layer's files may include, by their path in src/.
core='Mains\.h|menu/'
declare -A allowed=(
  [core]="$core"
  [picture]="$core|picture/"
  [brand_block]="$core|brand/"
  [brand]="$core|picture/|brand/"
  [posix]="$core|picture/|brand/|platform/posix/"
  [win32]="$core|picture/|brand/|platform/win32/"
  [fltk]="$core|picture/|brand/|ui/fltk/"
  [win32_ui]="$core|picture/|brand/|platform/win32/|ui/win32/"
  [checker]="$core|picture/|brand/|platform/posix/|checker/"
  [checker_program]="$core|picture/|brand/|platform/posix/|checker/|ui/fltk/"
  [image]="$core|platform/posix/|checker/|image/"
  [main_fltk]="$core|picture/|brand/|platform/posix/|ui/fltk/"
  [main_win32]="$core|picture/|brand/|platform/win32/|ui/win32/"
)
declare -A files=(
  [core]="src/Mains.* src/menu/*"
  [picture]="src/picture/*"
  [brand_block]="src/brand/Brand.* src/brand/ResourceIds.h"
  [brand]="src/brand/*"
  [posix]="src/platform/posix/*"
  [win32]="src/platform/win32/*"
  [fltk]="src/ui/fltk/*"
  [win32_ui]="src/ui/win32/*"
  [checker]="src/checker/Checker.h src/checker/Walk.cpp src/checker/Rules.* src/checker/Output.cpp"
  [checker_program]="src/checker/*"
  [image]="src/image/*"
  [main_fltk]="src/main_fltk.cpp"
  [main_win32]="src/main_win32.cpp"
)
for layer in "${!files[@]}"; do
  # shellcheck disable=SC2086  # the globs expand here
  if hits=$(grep -HnE "$include_re\"" ${files[$layer]} |
             grep -vE "^[^:]+:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*\"(${allowed[$layer]})"); then
    echo "$hits" | sed "s/\$/: not a header of this layer ($layer) or of one below it/"
    status=1
  fi
done

# No path climbs out of its folder.
if hits=$(grep -rnE "$include_re[<\"][^>\"]*\.\./" src); then
  echo "$hits" | sed 's/$/: include by the layer path, never through ..\//'
  status=1
fi

# The menu library and the picture decoder: no toolkit, OS or file API.
pure=(src/Mains.* src/menu/* src/picture/*)
# <cstdio>/<stdio.h> are refused too: the libraries have no use for them but files.
forbidden='FL/|X11/|windows\.h|winuser\.h|shellapi\.h|unistd\.h|sys/|fcntl\.h|dirent\.h|'
forbidden+='signal\.h|spawn\.h|pthread\.h|dlfcn\.h|poll\.h|termios\.h|pwd\.h|glob\.h|'
forbidden+='filesystem|fstream|cstdio|stdio\.h|io\.h|direct\.h|png\.h|zlib\.h|libisofs'
if hits=$(grep -nE "$include_re[<\"]($forbidden)" "${pure[@]}"); then
  echo "$hits" | sed 's/$/: the menu library and the picture decoder must not include this/'
  status=1
fi
# Standard headers can bring the C file API in through the back door: refuse its calls too.
calls='(^|[^A-Za-z0-9_.>:])(fopen|freopen|fdopen|opendir|readdir|readlink|lstat|stat|access|'
calls+='unlink|mkdir|rmdir|execv|execvp|fork|popen|system|getenv)[[:space:]]*\(|'
calls+='std::(filesystem|ifstream|ofstream|fstream|FILE)'
if hits=$(grep -nE "$calls" "${pure[@]}"); then
  echo "$hits" | sed 's/$/: the menu library and the picture decoder must not call the file system or the OS/'
  status=1
fi
[ "$status" = 0 ] || exit 1
echo "layering: every layer's files include only their own and lower layers' headers;" \
  "${#pure[@]} files of the menu library and the picture decoder no toolkit, OS or file-system header"
