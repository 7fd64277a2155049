#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (and ASan/UBSan) and runs each
# for FUZZ_SECONDS (default 60) on a seed corpus made from the tests and the
# demo folder. A crash fails the run; its input lands in build-fuzz/artifacts/
# and belongs in fuzz/regressions/<target>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=build-fuzz

CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVALE_FUZZ=ON \
  -DBRENVALE_GUI=OFF -DBRENVALE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_Ini fuzz_Session >/dev/null

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/ini" "$seeds/session" "$build/corpus/ini" "$build/corpus/session" "$build/artifacts"
inis=(examples/demo/*.ini tests/checker/fixture/*.ini)
cp "${inis[@]}" "$seeds/ini/" 2>/dev/null || true
cp fuzz/regressions/ini/* "$seeds/ini/" 2>/dev/null || true
cp fuzz/regressions/session/* "$seeds/session/" 2>/dev/null || true
n=0
for a in "${inis[@]}"; do
  for b in examples/demo/de.ini tests/checker/fixture/de.ini; do
    { cat "$a"; printf '\n%%%%\n'; cat "$b"; printf '\n%%%%\n'; head -c 256 /dev/urandom; } \
      > "$seeds/session/seed$((n++))"
  done
done

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in ini session; do
  exe=$build/fuzz_${target^}
  echo "== fuzzing $target for ${seconds}s"
  log=$build/fuzz-$target.log
  if ! "$exe" "$build/corpus/$target" "$seeds/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzzing $target found a problem: see $build/artifacts/"
    exit 1
  fi
  grep -E "^stat::(number_of_executed_units|peak_rss_mb)" "$log"
done
