#!/usr/bin/env bash
# The layers and what each may include. The text library (src/text/) is the
# lowest: it includes nothing of the project but itself, and the picture
# decoders and the brand block stand on it alone, not on the menu. The build
# gives every layer an include root of its own (brenvale_layer in CMakeLists.txt), so an include of a layer
# that a target does not link already fails to compile; this script says what
# the build cannot:
#  - a file's own folder is searched first, so "../" paths reach every layer;
#  - system headers are on every target's path: the menu library (src/menu/)
#    has no toolkit, no operating system and no file system in it,
#    and reaches them only through its seams, and the text library and the
#    picture decoder are as free of them;
#  - a layer folder holds more than one target: the checker's walk and rules
#    (brenvale_checker) do not draw, only its previews and its program do.
# Fails, naming file and line, at every include or call out of place.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*'

# Each layer: its files, and the project headers they may include, by their path in src/.
text='text/'
core="$text|menu/"
layers=(
  "text:src/text/*:$text"
  "core:src/menu/*:$core"
  "authoring library:src/authoring/*:$core|authoring/"
  "picture:src/picture/*:$text|picture/"
  "brand block:src/brand/Brand.* src/brand/ResourceIds.h:$text|brand/"
  "PNG decoder:src/png/*:$text|picture/|png/"
  "brand command:src/brand/*:$core|authoring/|picture/|png/|brand/|platform/posix/"
  "posix platform:src/platform/posix/*:$core|picture/|brand/|platform/posix/"
  "win32 platform:src/platform/win32/*:$core|picture/|brand/|platform/win32/"
  "FLTK window:src/ui/fltk/*:$core|picture/|png/|brand/|ui/fltk/"
  "Win32 window:src/ui/win32/*:$core|picture/|brand/|platform/win32/|ui/win32/"
  "checker:src/checker/Checker.h src/checker/Walk.cpp src/checker/Rules.* src/checker/Launchers.* src/checker/Output.cpp src/checker/Spoken.* src/checker/UnicodeTables.inc:$core|picture/|brand/|platform/posix/|checker/"
  "checker program:src/checker/*:$core|picture/|brand/|platform/posix/|checker/|ui/fltk/"
  "disc image:src/image/*:$core|authoring/|platform/posix/|checker/|image/"
  "FLTK entry:src/main_fltk.cpp:$core|picture/|brand/|platform/posix/|ui/fltk/"
  "Win32 entry:src/main_win32.cpp:$core|picture/|brand/|platform/win32/|ui/win32/"
)
for row in "${layers[@]}"; do
  IFS=: read -r layer globs allowed <<<"$row"
  # shellcheck disable=SC2086  # the globs expand here
  if hits=$(grep -HnE "$include_re\"" $globs |
             grep -vE "^[^:]+:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*\"($allowed)"); then
    echo "$hits" | sed "s/\$/: not a header of this layer ($layer) or of one below it/"
    status=1
  fi
done

# No path climbs out of its folder.
if hits=$(grep -rnE "${include_re}[<\"][^>\"]*\.\./" src); then
  echo "$hits" | sed 's/$/: include by the layer path, never through ..\//'
  status=1
fi

# The text and menu libraries and the picture decoder: no toolkit, OS or file API.
pure=(src/text/* src/menu/* src/authoring/* src/picture/*)
# <cstdio>/<stdio.h> are refused too: the libraries have no use for them but files.
forbidden='FL/|X11/|windows\.h|winuser\.h|shellapi\.h|unistd\.h|sys/|fcntl\.h|dirent\.h|'
forbidden+='signal\.h|spawn\.h|pthread\.h|dlfcn\.h|poll\.h|termios\.h|pwd\.h|glob\.h|'
forbidden+='filesystem|fstream|cstdio|stdio\.h|io\.h|direct\.h|png\.h|zlib\.h|libisofs'
if hits=$(grep -nE "${include_re}[<\"]($forbidden)" "${pure[@]}"); then
  echo "$hits" | sed 's/$/: the text and menu libraries and the picture decoder must not include this/'
  status=1
fi
# Standard headers can bring the C file API in through the back door: refuse its calls too.
calls='(^|[^A-Za-z0-9_.>:])(fopen|freopen|fdopen|opendir|readdir|readlink|lstat|stat|access|'
calls+='unlink|mkdir|rmdir|execv|execvp|fork|popen|system|getenv)[[:space:]]*\(|'
calls+='std::(filesystem|ifstream|ofstream|fstream|FILE)'
if hits=$(grep -nE "$calls" "${pure[@]}"); then
  echo "$hits" | sed 's/$/: the text and menu libraries and the picture decoder must not call the file system or the OS/'
  status=1
fi
[ "$status" = 0 ] || exit 1
echo "layering: every layer's files include only their own and lower layers' headers;" \
  "${#pure[@]} files of the text and menu libraries and the picture decoder no toolkit, OS or" \
  "file-system header"
