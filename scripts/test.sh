#!/usr/bin/env bash
# Builds everything and runs every test twice: as shipped, and again with
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the
# run; between the two, builds the release into dist/ in a Debian 11 tree,
# checks it (scripts/release.sh, scripts/check-glibc.sh) and runs the README's
# author steps on it (tests/release/readme-steps.sh), and runs its ARM
# launcher through qemu-aarch64 (scripts/arm64-test.sh); then fuzzes the
# reader, whole sessions, the exe resources and the pictures (FUZZ_SECONDS
# each under the sanitizers, 30 here; then the reader to FUZZ_TOTAL
# executions, 3 million here). Window tests run under a virtual X server when
# no display is at hand; those about the window manager (label window-manager)
# once more under one (openbox), where focus and taskbar faults show; after the
# sanitizers, cross-builds the Windows exe and tests it under Wine. It leaves
# the machine as it found it: system nodes that a mistaken chmod through a
# link would change are compared at the end, and any change fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/system-nodes.sh
system_nodes_record

# Each stage says how long it took, and the run its total at the end.
run_start=$SECONDS
stage_name=""
stage_start=$SECONDS
stage() {
  [ -z "$stage_name" ] || echo "-- $stage_name: $((SECONDS - stage_start)) s"
  stage_name=$1
  stage_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

stage "install what is missing"
# What the build and its tests need; each later stage installs its own.
scripts/install-deps.sh build window image
source scripts/with-display.sh
trap 'stop_display; system_nodes_check || exit 1' EXIT
jobs=$(nproc)
# Tests that need the display hold its lock and run one at a time whatever
# the number; the others run beside them.
test_jobs=$(( jobs > 4 ? 4 : jobs ))

stage "layering"
scripts/check-layering.sh

stage "build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBRENVALE_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$test_jobs"
stage "window-manager tests under a window manager"
start_window_manager
ctest --test-dir build --output-on-failure -L window-manager
stop_window_manager

stage "release build (Debian 11 tree) and its checks"
if [ "$(id -u)" -eq 0 ]; then
  scripts/install-deps.sh release arm64
  scripts/release.sh
  scripts/check-glibc.sh
  tests/release/readme-steps.sh
else
  echo "skipped: the release build makes a Debian 11 tree and needs root"
fi

stage "ARM launcher, tested through qemu-aarch64"
if [ "$(id -u)" -eq 0 ]; then
  scripts/install-deps.sh arm64
  scripts/arm64-test.sh
else
  echo "skipped: it tests the release's ARM launcher, which the release build (root) makes"
fi

stage "build and test with sanitizers"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVALE_WERROR=ON \
  -DBRENVALE_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j"$test_jobs"
stage "window-manager tests under a window manager, with sanitizers"
start_window_manager
ctest --test-dir build-asan --output-on-failure -L window-manager
stop_window_manager

stage "Windows build, tested under Wine"
scripts/install-deps.sh windows
BRENVALE_HOST_BUILD=build scripts/win32-test.sh

stage "fuzz"
scripts/install-deps.sh fuzz
FUZZ_SECONDS=${FUZZ_SECONDS:-30} FUZZ_TOTAL=${FUZZ_TOTAL:-3000000} scripts/fuzz.sh
stage "system nodes as they were"
system_nodes_check
stage ""
echo "== all passed in $((SECONDS - run_start)) s"
