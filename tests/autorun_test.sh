#!/usr/bin/env bash
# autorun.sh under dash, bash and busybox sh, with the launcher started
# without a display (it then says so and exits 1, which shows that it ran):
#   - a folder named "-Disc", started as `sh -- -Disc/autorun.sh`: the launcher
#     runs, with its exec bit and, without it, through the loader;
#   - a folder named 'esc\cape': the same, and a message naming the folder
#     prints it as it is (no echo that reads its backslash);
#   - uname -m saying armv7l (a stand-in first on PATH): the machine named;
#     saying aarch64 where the medium has no ARM launcher: which file is missing;
#   - a medium mounted noexec (a tmpfs in a mount namespace of the test's own):
#     said in words, with what to do, and nothing started.
#   tests/autorun_test.sh LAUNCHER AUTORUN
set -uo pipefail
launcher=$1
autorun=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # OK TEXT
  if [ "$1" -eq 0 ]; then printf 'ok   %s\n' "$2"; else printf 'FAIL %s\n' "$2"; failed=1; fi
}
mkdir -p "$work/bin"
stand_in_uname() {  # MACHINE
  printf '#!/bin/sh\n[ "$1" = -m ] && { echo %s; exit 0; }\nexec /bin/uname "$@"\n' "$1" >"$work/bin/uname"
  chmod 755 "$work/bin/uname"
}
medium() {  # FOLDER MODE: autorun.sh and the launcher with MODE
  rm -rf "$work/$1"
  mkdir -p "$work/$1"
  cp "$autorun" "$work/$1/autorun.sh"
  cp "$launcher" "$work/$1/brenvale"
  chmod "$2" "$work/$1/brenvale"
}
# Runs autorun.sh of FOLDER under SHELL from $work; its status and stderr in $status, $said.
run() {  # SHELL FOLDER [PATH]
  said=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="${3:-$PATH}" $1 -- "$2/autorun.sh" 2>&1 >/dev/null)
  status=$?
}
ran='cannot open the X display'

shells=(dash bash "busybox sh")
have_noexec=1
mkdir -p "$work/noexec"
unshare --mount true 2>/dev/null || have_noexec=0
for sh in "${shells[@]}"; do
  for folder in -Disc 'esc\cape'; do
    for mode in 755 644; do
      medium "$folder" "$mode"
      run "$sh" "$folder"
      [ "$status" -eq 1 ] && [[ $said == *"$ran"* ]]
      check $? "$sh, folder $folder, launcher mode $mode: the launcher runs ($said)"
    done
  done

  medium 'esc\cape' 755
  stand_in_uname armv7l
  run "$sh" 'esc\cape' "$work/bin:$PATH"
  [ "$status" -eq 1 ] && [[ $said == *"this computer is armv7l"* ]] && [[ $said != *"$ran"* ]]
  check $? "$sh, uname armv7l: the machine is named and nothing runs ($said)"
  stand_in_uname aarch64
  run "$sh" 'esc\cape' "$work/bin:$PATH"
  [ "$status" -eq 1 ] && [[ $said == *"(64-bit ARM) at esc\\cape/brenvale-arm64"* ]]
  check $? "$sh, uname aarch64 without the ARM launcher: the missing file named as it is ($said)"

  if [ "$have_noexec" -eq 1 ]; then
    for mode in 755 644; do
      said=$(env -u DISPLAY SH="$sh" WORK="$work" AUTORUN="$autorun" LAUNCHER="$launcher" MODE="$mode" \
        unshare --mount sh -c '
          mount -t tmpfs -o noexec tmpfs "$WORK/noexec" && mkdir "$WORK/noexec/Disc" &&
          cp "$AUTORUN" "$WORK/noexec/Disc/autorun.sh" && cp "$LAUNCHER" "$WORK/noexec/Disc/brenvale" &&
          chmod "$MODE" "$WORK/noexec/Disc/brenvale" && $SH "$WORK/noexec/Disc/autorun.sh"' 2>&1 >/dev/null)
      status=$?
      [ "$status" -eq 1 ] && [[ $said == *"mounted with noexec"* ]] && [[ $said == *"Copy the folder"* ]] &&
        [[ $said == *"without noexec"* ]] && [[ $said != *"$ran"* ]]
      check $? "$sh, noexec medium, launcher mode $mode: said in words, nothing started ($said)"
    done
  fi
done
[ "$have_noexec" -eq 1 ] || echo "noexec cases not run: no mount namespace here (needs root)"
exit "$failed"
