#!/usr/bin/env bash
# Fuzzes the setup file reader, whole sessions, the exe resources the brand
# command rewrites, the picture decoders and the ELF reader that judges a
# program without its exec bit with clang's libFuzzer on a seed
# corpus made from the tests, the demo folder and the built-in artwork, and
# prints how many inputs each run executed. A crash fails the run; its input lands in
# build-fuzz/artifacts/ and belongs in fuzz/regressions/<target>/ once fixed.
#
#   1. the five targets under AddressSanitizer and UndefinedBehaviorSanitizer,
#      side by side, for FUZZ_SECONDS (default 60) each;
#   2. the reader built with the standard library's bounds assertions and no
#      sanitizer (which slow it two to four times), in two processes on the same
#      corpus, until FUZZ_TOTAL executions (default 10,000,000) have been made
#      in all. Its own checks (the oracles in IniFuzzer.cpp) trap as before.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
total=${FUZZ_TOTAL:-10000000}
build=build-fuzz
fast=build-fuzz-fast

CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVALE_FUZZ=ON \
  -DBRENVALE_GUI=OFF -DBRENVALE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_Ini fuzz_Session fuzz_Pe fuzz_Picture fuzz_Elf >/dev/null
CXX=clang++ cmake -S . -B "$fast" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVALE_FUZZ=ON \
  -DBRENVALE_FUZZ_SANITIZE= -DBRENVALE_GUI=OFF -DBRENVALE_TESTS=OFF >/dev/null
cmake --build "$fast" -j"$(nproc)" --target fuzz_Ini >/dev/null

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/ini" "$seeds/session" "$seeds/pe" "$seeds/picture" "$seeds/elf" "$build/corpus/ini" \
  "$build/corpus/session" "$build/corpus/pe" "$build/corpus/picture" "$build/corpus/elf" \
  "$build/artifacts"
inis=(examples/demo/*.ini tests/checker/fixture/*.ini)
cp "${inis[@]}" "$seeds/ini/" 2>/dev/null || true
cp fuzz/regressions/ini/* "$seeds/ini/" 2>/dev/null || true
for i in $(seq 400); do  # the index's: many sections, each named again in capitals
  printf '[Section %d]\nk=v\n[SECTION %d]\n' "$i" "$i"
done >"$seeds/ini/many-sections"
cp fuzz/regressions/session/* "$seeds/session/" 2>/dev/null || true
cp fuzz/regressions/pe/* "$seeds/pe/" 2>/dev/null || true
cp resources/background.bmp resources/brenvale.ico docs/*.png fuzz/regressions/picture/* \
  "$seeds/picture/" 2>/dev/null || true
printf '\0\0\0' >"$seeds/pe/one-change"  # the PE target's own exe, one byte changed
# The ELF reader's: this machine's /bin/true, its header alone, its program
# header table cut short, and the same file of another class, byte order or machine.
cp fuzz/regressions/elf/* "$seeds/elf/" 2>/dev/null || true
head -c 65536 /bin/true >"$seeds/elf/true"
head -c 64 /bin/true >"$seeds/elf/header-only"
head -c 120 /bin/true >"$seeds/elf/cut-table"
other_elf() {  # NAME OFFSET BYTES: /bin/true's head with BYTES written at OFFSET
  cp "$seeds/elf/true" "$seeds/elf/$1"
  printf "$3" | dd of="$seeds/elf/$1" bs=1 seek="$2" conv=notrunc status=none
}
other_elf other-class 4 '\001'
other_elf other-order 5 '\002'
other_elf other-machine 18 '\377\377'
n=0
for a in "${inis[@]}"; do
  for b in examples/demo/de.ini tests/checker/fixture/de.ini; do
    { cat "$a"; printf '\n%%%%\n'; cat "$b"; printf '\n%%%%\n'; head -c 256 /dev/urandom; } \
      > "$seeds/session/seed$((n++))"
  done
done

# No allocation fill and short allocation stacks: the same checks, less work per input.
export ASAN_OPTIONS=detect_leaks=1:malloc_context_size=4:max_malloc_fill_size=0:quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# fuzz EXE TARGET LOG MAX_LEN LIMIT...: one libFuzzer run; fails on a find.
fuzz() {
  local exe=$1 target=$2 log=$3 max_len=$4
  shift 4
  if ! "$exe" "$build/corpus/$target" "$seeds/$target" "$@" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzzing $target found a problem: see $build/artifacts/"
    return 1
  fi
}
runs() { sed -n 's/^stat::number_of_executed_units: *//p' "$1"; }
rate() { sed -n 's/^stat::average_exec_per_sec: *//p' "$1"; }

echo "== fuzzing the reader, sessions, exe resources and pictures with ASan and UBSan, ${seconds}s each, side by side"
fuzz "$build/fuzz_Session" session "$build/fuzz-session.log" 65536 -max_total_time="$seconds" &
session_pid=$!
fuzz "$build/fuzz_Ini" ini "$build/fuzz-ini.log" 65536 -max_total_time="$seconds" &
ini_pid=$!
fuzz "$build/fuzz_Pe" pe "$build/fuzz-pe.log" 65536 -max_total_time="$seconds" &
pe_pid=$!
fuzz "$build/fuzz_Picture" picture "$build/fuzz-picture.log" 65536 -max_total_time="$seconds" &
picture_pid=$!
fuzz "$build/fuzz_Elf" elf "$build/fuzz-elf.log" 65536 -max_total_time="$seconds" &
elf_pid=$!
status=0
for pid in "$session_pid" "$ini_pid" "$pe_pid" "$picture_pid" "$elf_pid"; do wait "$pid" || status=1; done
[ "$status" -eq 0 ] || exit 1
done_runs=$(( $(runs "$build/fuzz-session.log") + $(runs "$build/fuzz-ini.log") ))
printf '%-34s %12s executions %8s per second\n' "session (ASan, UBSan)" \
  "$(runs "$build/fuzz-session.log")" "$(rate "$build/fuzz-session.log")"
printf '%-34s %12s executions %8s per second\n' "reader (ASan, UBSan)" \
  "$(runs "$build/fuzz-ini.log")" "$(rate "$build/fuzz-ini.log")"
# Not counted towards FUZZ_TOTAL, which is the reader's.
printf '%-34s %12s executions %8s per second\n' "exe resources (ASan, UBSan)" \
  "$(runs "$build/fuzz-pe.log")" "$(rate "$build/fuzz-pe.log")"
printf '%-34s %12s executions %8s per second\n' "pictures (ASan, UBSan)" \
  "$(runs "$build/fuzz-picture.log")" "$(rate "$build/fuzz-picture.log")"
printf '%-34s %12s executions %8s per second\n' "ELF reader (ASan, UBSan)" \
  "$(runs "$build/fuzz-elf.log")" "$(rate "$build/fuzz-elf.log")"

left=$(( total - done_runs ))
if [ "$left" -gt 0 ]; then
  echo "== fuzzing the reader with bounds assertions for $left more executions, two processes"
  half=$(( (left + 1) / 2 ))
  status=0
  # Inputs up to 1 KiB here, for speed: the long-value and long-list cuts had the sanitized run.
  fuzz "$fast/fuzz_Ini" ini "$fast/fuzz-ini-1.log" 1024 -runs="$half" -max_total_time=900 &
  first_pid=$!
  fuzz "$fast/fuzz_Ini" ini "$fast/fuzz-ini-2.log" 1024 -runs="$half" -max_total_time=900 &
  second_pid=$!
  wait "$first_pid" || status=1
  wait "$second_pid" || status=1
  [ "$status" -eq 0 ] || exit 1
  for k in 1 2; do
    printf '%-34s %12s executions %8s per second\n' "reader (assertions, process $k)" \
      "$(runs "$fast/fuzz-ini-$k.log")" "$(rate "$fast/fuzz-ini-$k.log")"
    done_runs=$(( done_runs + $(runs "$fast/fuzz-ini-$k.log") ))
  done
fi
echo "fuzzing: $done_runs executions in all (target $total)"
[ "$done_runs" -ge "$total" ] || { echo "FAIL: fewer executions than the target"; exit 1; }
