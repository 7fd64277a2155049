#!/usr/bin/env bash
# The menu library (src/Mains.*, src/menu/) has no toolkit, no operating
# system and no file system in it: it reaches them only through its seams.
# Fails, naming file and line, when one of its files includes a header of a
# toolkit, of POSIX or Windows, of the C or C++ file APIs, or of a layer
# above it (platform/, picture/, ui/, checker/).
set -euo pipefail
cd "$(dirname "$0")/.."

files=(src/Mains.* src/menu/*)
# <cstdio>/<stdio.h> are refused too: the library has no use for them but files.
forbidden='FL/|X11/|windows\.h|winuser\.h|shellapi\.h|unistd\.h|sys/|fcntl\.h|dirent\.h|'
forbidden+='signal\.h|spawn\.h|pthread\.h|dlfcn\.h|poll\.h|termios\.h|pwd\.h|glob\.h|'
forbidden+='filesystem|fstream|cstdio|stdio\.h|io\.h|direct\.h|'
forbidden+='platform/|picture/|ui/|checker/'
if hits=$(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($forbidden)" "${files[@]}"); then
  echo "$hits" | sed 's/$/: the menu library must not include this/'
  exit 1
fi
# Standard headers can bring the C file API in through the back door: refuse its calls too.
calls='(^|[^A-Za-z0-9_.>:])(fopen|freopen|fdopen|opendir|readdir|readlink|lstat|stat|access|'
calls+='unlink|mkdir|rmdir|execv|execvp|fork|popen|system|getenv)[[:space:]]*\(|'
calls+='std::(filesystem|ifstream|ofstream|fstream|FILE)'
if hits=$(grep -nE "$calls" "${files[@]}"); then
  echo "$hits" | sed 's/$/: the menu library must not call the file system or the OS/'
  exit 1
fi
echo "layering: ${#files[@]} files of the menu library include no toolkit, OS or file-system header"
