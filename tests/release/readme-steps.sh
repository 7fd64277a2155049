#!/usr/bin/env bash
# Runs every command of the release's README, the author's guide
# (release/README.md), on the release, command by command, as an author would:
# in an empty folder that holds only the archive and SHA256SUMS from dist/,
# with a menu and documents written here where the steps leave the editing to
# the author (the picture, the icon and the test certificate are the guide's).
# The commands are read from the ```sh blocks of the README that the archive
# carries, in their order, so what is tested is what authors read. Each must
# succeed, and what it is for must show: the archive checks and unpacks to the
# release that carries this README, the medium holds the release's files with
# their exec bits, the stand-ins are made (the password readable by the author
# alone, no key left in the clear), the signed exe keeps its exec bit, the live window follows an edit and ends on Ctrl+C having
# written nothing, the brand takes (the previews have the picture's size), the
# signature is there, the check prints nothing, the previews are written, the
# image holds the medium with its exec bits and label, and the mounted image
# checks clean.
#
#   tests/release/readme-steps.sh [DIST]      (default dist/, after scripts/release.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
source scripts/lib/release-names.sh
dist=$(realpath "${1:-dist}")

for f in "$release_archive" SHA256SUMS; do
  [ -f "$dist/$f" ] || { echo "no $dist/$f: run scripts/release.sh first" >&2; exit 1; }
done

# The README as the archive carries it, which must be this checkout's guide.
readme=$(tar -xzOf "$dist/$release_archive" "$release_name/README.md") || {
  echo "FAIL: $release_archive holds no $release_name/README.md" >&2
  exit 1
}
if [ "$readme" != "$(cat release/README.md)" ]; then
  echo "FAIL: the release carries another README.md than release/README.md: run scripts/release.sh again" >&2
  exit 1
fi

# One command a line; a line ending in a backslash goes on on the next.
commands=$(awk '
  /^[ ]*```sh[ ]*$/ { block = 1; next }
  block && /^[ ]*```[ ]*$/ { block = 0; next }
  block {
    sub(/^[ ]+/, "")
    if ($0 == "" || $0 ~ /^#/) next
    if (sub(/\\$/, "")) { pending = pending $0; next }
    print pending $0
    pending = ""
  }' <<<"$readme")
if [ -z "$commands" ]; then
  echo "FAIL: the release's README has no \`\`\`sh commands" >&2
  exit 1
fi
if ! grep -qF "$release_archive" <<<"$commands"; then
  echo "FAIL: the README's steps do not unpack this release's archive, $release_archive" >&2
  exit 1
fi

work=$(mktemp -d)
# A terminal and an opener stand in first on PATH: the checker notes what the
# machine lacks of them, and the steps must not depend on what this one has.
standins=$(mktemp -d)
for tool in xterm xdg-open; do
  printf '#!/bin/sh\nexit 0\n' > "$standins/$tool"
  chmod 755 "$standins/$tool"
done
export PATH="$standins:$PATH"
mounted=
live_pid=
cleanup() {
  if [ -n "$live_pid" ]; then kill "$live_pid" 2>/dev/null || true; fi
  if [ -n "$mounted" ]; then
    fusermount -u "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null || true
  fi
  rm -rf "$work" "$standins"
}
trap cleanup EXIT
cp "$dist/$release_archive" "$dist/SHA256SUMS" "$work/"
cd "$work"

# The brand's picture as the guide makes it: 640 x 400 holds both hotspots.
picture_size=640x400

# What step 5 leaves to the author: two languages, a titled sub-menu, documents, a label.
label=EXAMPLE_SETUP
author_edits() {
  cat >medium/setup.ini <<'EOF'
[MainMenu0]
Caption=Read me
Link=Readme.txt
Description=What is on this medium.

[MainMenu1]
Caption=Web site
Link=https://example.com/
Description=Help on the web.

[MainMenu2]
Caption=More
Link={More}

[More0]
Title=More things
Caption=Release notes
Link=docs/Release notes.txt

[More1]
Caption=Back
Link={MainMenu}

[Languages]
English=setup.ini
Deutsch=de.ini

[Dictionary]
Exit=Exit
EOF
  sed -e 's/^Caption=Read me/Caption=Lies mich/' -e 's/^Caption=Back/Caption=Zurück/' \
    -e 's/^Title=More things/Title=Mehr/' -e 's/^Caption=More$/Caption=Mehr/' \
    -e 's/^Exit=Exit/Exit=Beenden/' medium/setup.ini >medium/de.ini
  printf 'Example Setup 1.0\n' >medium/Readme.txt
  mkdir -p medium/docs
  printf 'What changed.\n' >"medium/docs/Release notes.txt"
  sed -i "s/^label=.*/label=$label/" medium/autorun.inf
}
edited=0

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The words of a command as the shell splits them.
words() {
  python3 -c 'import shlex, sys; print("\n".join(shlex.split(sys.argv[1])))' "$1"
}
png_size() {
  python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}

# What each command is for, checked after it ran with status 0; `out` holds
# what it printed on both streams.
outcome() {
  local cmd=$1 out=$2 w
  mapfile -t w < <(words "$cmd")
  case "$cmd" in
    "sha256sum -c SHA256SUMS")
      grep -qx "$release_archive: OK" <<<"$out" || fail "sha256sum did not check $release_archive"
      ;;
    "tar -xzf "*)
      [ -x "$release_name/medium/brenvale" ] ||
        fail "the archive has no $release_name/medium/brenvale"
      cmp -s "$release_name/README.md" "$repo/release/README.md" ||
        fail "the release carries another README.md than release/README.md"
      ;;
    mkdir*medium*cp*)
      local f
      for f in brenvale brenvale-arm64 brenvale.exe autorun.sh autorun.inf setup.ini; do
        cmp -s "medium/$f" "$release_name/medium/$f" || fail "medium/$f is not the release's"
      done
      [ -x medium/brenvale ] && [ -x medium/brenvale-arm64 ] && [ -x medium/autorun.sh ] ||
        fail "medium/ lost the exec bits"
      [ -z "$out" ] || fail "the copy printed: $out"
      ;;
    *brenvale-brand*)
      # Every INPUT OUTPUT pair after the options (each option takes a value).
      local i files=() input output run
      for ((i = 1; i < ${#w[@]}; i++)); do
        if [[ ${w[i]} == --* ]]; then i=$((i + 1)); else files+=("${w[i]}"); fi
      done
      for ((i = 0; i + 1 < ${#files[@]}; i += 2)); do
        input=${files[i]} output=${files[i + 1]}
        [ -f "$output" ] && ! cmp -s "$input" "$output" || fail "$output is not a branded $input"
        if [ "${output##*.}" = exe ]; then
          grep -q "^icon=brenvale.exe" "$(dirname "$output")/autorun.inf" ||
            fail "autorun.inf does not name the branded exe's icon"
        else
          # The ARM launcher runs here through qemu-aarch64 (scripts/arm64-test.sh).
          run=()
          [ "${output##*/}" = "$arm64_launcher" ] && run=(qemu-aarch64-static -L /)
          [ -x "$output" ] && [ "$("${run[@]}" "$output" --version)" = "brenvale $release_version" ] ||
            fail "the branded $output does not run"
        fi
      done
      ;;
    "convert "*)
      [ "$(png_size "${w[-1]#*:}")" = "${w[2]}" ] || fail "${w[-1]} is not a ${w[2]} picture"
      ;;
    *"openssl rand "*)
      [ -s mycert.pass ] && [ "$(stat -c %a mycert.pass)" = 600 ] ||
        fail "mycert.pass is not a password that only its owner reads"
      ;;
    "openssl pkcs12 "*)
      openssl pkcs12 -in mycert.pfx -passin file:mycert.pass -noout 2>/dev/null ||
        fail "mycert.pfx does not open with the password in mycert.pass"
      ;;
    "rm mycert.key")
      if grep -q 'PRIVATE KEY' mycert.*; then fail "a private key lies in the clear"; fi
      ;;
    "chmod +x medium/brenvale.exe")
      [ -x medium/brenvale.exe ] || fail "medium/brenvale.exe has no exec bit"
      ;;
    "osslsigncode sign "*)
      local out_exe=${w[-1]}
      osslsigncode verify -CAfile mycert.pem -in "$out_exe" >/dev/null 2>&1 ||
        fail "$out_exe carries no signature by mycert.pem"
      ;;
    "mv "*brenvale.exe)
      osslsigncode verify -CAfile mycert.pem -in medium/brenvale.exe >/dev/null 2>&1 ||
        fail "medium/brenvale.exe is not the signed exe"
      ;;
    *"brenvale-check --preview "*)
      local dir=${w[-2]}
      [ -f "$dir/index.html" ] && [ -f "$dir/menu-1.png" ] || fail "no previews in $dir"
      [ "$(png_size "$dir/menu-1.png")" = "$picture_size" ] ||
        fail "the previews are $(png_size "$dir/menu-1.png"), not the brand's $picture_size"
      [ "$(grep -c '<figure>' "$dir/index.html")" -ge 4 ] ||
        fail "$dir/index.html shows too few menus"
      [ -z "$out" ] || fail "the preview run printed: $out"
      ;;
    *brenvale-check*)
      [ -z "$out" ] || fail "the check printed: $out"
      ;;
    *brenvale-image*)
      local iso=${w[-1]} listing pvd
      [ -s "$iso" ] || fail "no image $iso"
      pvd=$(xorriso -indev "$iso" -pvd_info 2>/dev/null)
      grep -q "^Volume Id *: $label\$" <<<"$pvd" ||
        fail "$iso is not labelled $label, the label= of autorun.inf: $pvd"
      listing=$(xorriso -indev "$iso" -find / -exec lsdl 2>/dev/null)
      # Without Rock Ridge every file reads as r-x: a document must read without it.
      grep -q "^-r.x.*'/brenvale'$" <<<"$listing" &&
        grep -q "^-r.x.*'/brenvale.exe'$" <<<"$listing" &&
        grep -q "^-r.x.*'/autorun.sh'$" <<<"$listing" &&
        grep -q "^-..[^x]..[^x]..[^x] .*'/setup.ini'$" <<<"$listing" ||
        fail "$iso does not keep the medium's modes (Rock Ridge): $listing"
      grep -qF "'/docs/Release notes.txt'" <<<"$listing" || fail "$iso lacks the medium's documents"
      ;;
    *fuseiso*)
      mounted=$PWD/${w[-1]}
      [ -x "$mounted/brenvale" ] && [ -f "$mounted/setup.ini" ] ||
        fail "the mounted image shows no executable launcher"
      ;;
    fusermount*)
      mountpoint -q "$mounted" && fail "$mounted is still mounted"
      mounted=
      ;;
  esac
}

# The live window, on this display or a virtual one: it shows the medium,
# follows an edit of its setup file with the findings printed again, and ends
# on Ctrl+C (SIGINT) having written nothing into the folder.
live_step() {
  local cmd=$1 log=$PWD/live.log before after i
  # Files with their sizes and times, folders by name (sed -i's own file touches them).
  before=$(find medium -mindepth 1 \( -type f -printf '%p %s %T@\n' \) -o -printf '%p\n' | sort)
  if [ -n "${DISPLAY:-}" ]; then
    setsid bash -c "exec $cmd" >"$log" 2>&1 </dev/null &
  else
    setsid xvfb-run -a bash -c "exec $cmd" >"$log" 2>&1 </dev/null &
  fi
  live_pid=$!
  wait_log() {
    for i in $(seq 1 300); do
      grep -qE -- "$1" "$log" && return 0
      kill -0 "$live_pid" 2>/dev/null || break
      sleep 0.1
    done
    cat "$log" >&2
    fail "the live window never printed \"$1\""
  }
  wait_log "following the folder"
  grep -q "warning:" "$log" && fail "the live window finds problems: $(cat "$log")"
  # An entry's caption that runs under the description box, then the menu as it was.
  cp medium/setup.ini live-setup.ini
  sed -i 's/^Caption=Read me$/Caption=Read me before anything else/' medium/setup.ini
  wait_log "changed: setup.ini: [1-9][0-9]* new, 0 gone"
  wait_log "new:  setup.ini:[0-9]+: warning: .Read me before anything else. runs"
  cp live-setup.ini medium/setup.ini
  wait_log "changed: setup.ini: 0 new, [1-9][0-9]* gone, 0 in all"
  rm live-setup.ini
  after=$(find medium -mindepth 1 \( -type f -printf '%p %s %T@\n' \) -o -printf '%p\n' | sort)
  kill -INT -- "-$live_pid"
  for i in $(seq 1 100); do kill -0 "$live_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$live_pid" 2>/dev/null && fail "Ctrl+C did not end the live window"
  live_pid=
  # Only the two copies made here changed setup.ini; nothing else came or went.
  [ "$(grep -v '^medium/setup.ini ' <<<"$before")" = "$(grep -v '^medium/setup.ini ' <<<"$after")" ] ||
    fail "the live window wrote into medium/"
}

n=0
while IFS= read -r cmd; do
  n=$((n + 1))
  # The author has written the menu before branding and checking it.
  if [ "$edited" -eq 0 ] && [[ "$cmd" == *"$release_name/authoring/"* ]]; then
    [ -f medium/setup.ini ] || fail "the steps run $cmd before medium/ is made"
    author_edits
    edited=1
  fi
  start=$SECONDS
  if [[ "$cmd" == *"brenvale-check --live "* ]]; then
    live_step "$cmd"
    echo "ok ($((SECONDS - start)) s): $cmd"
    continue
  fi
  rc=0
  out=$(timeout 600 bash -c "$cmd" 2>&1 </dev/null) || rc=$?
  if [ "$rc" -ne 0 ]; then
    printf '%s\n' "$out" >&2
    fail "step command $n ended with status $rc: $cmd"
  fi
  outcome "$cmd" "$out"
  echo "ok ($((SECONDS - start)) s): $cmd"
done <<<"$commands"
[ "$edited" -eq 1 ] || fail "the steps never run a program of the release"
echo "README author steps: $n commands passed on $release_archive"
