#!/usr/bin/env bash
# Runs the benchmarks and the window measurements, prints one table, checks
# the targets, and writes the figures to docs/performance.md.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target menu_bench checker_bench >/dev/null
json=$(mktemp)
cjson=$(mktemp)
trap 'rm -f "$json" "$cjson"' EXIT
# Medians of five: the machines are shared, and one slow run should not decide.
reps=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
build/menu_bench --benchmark_format=json --benchmark_min_time=0.5 "${reps[@]}" >"$json" 2>/dev/null
build/checker_bench --benchmark_format=json --benchmark_min_time=1 "${reps[@]}" >"$cjson" 2>/dev/null

logic=$(python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
unit = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
def ns(name):
    b = runs[name]
    return b["real_time"] * unit[b["time_unit"]]
rows = []
for n in (10, 1000, 100000):
    t = ns(f"BM_LoadMenu/{n}")
    rows.append((f"load a menu of {n:,} item sections", f"{t / 1e3:,.1f} µs", f"{t / n:,.0f} ns"))
rows.append(("one highlight move (Down key)", f"{ns('BM_HighlightMove'):,.0f} ns", ""))
rows.append(("one language switch, 100-item menu", f"{ns('BM_LanguageSwitch') / 1e3:,.1f} µs", ""))
print("| measurement | time | per item |")
print("|---|---:|---:|")
for r in rows:
    print("| %s | %s | %s |" % r)
ratio = (ns("BM_LoadMenu/100000") / 100000) / (ns("BM_LoadMenu/1000") / 1000)
print()
print(f"Time per item at 100,000 sections is {ratio:.2f} times that at 1,000 (target: at most 1.5).")
sys.exit(0 if ratio <= 1.5 else 3)
PY
) || { echo "$logic"; echo "FAIL: loading does not grow linearly"; exit 1; }

checker=$(python3 - "$cjson" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
unit = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
def ns(name):
    b = runs[name]
    return b["real_time"] * unit[b["time_unit"]]
print("| measurement | time | per menu |")
print("|---|---:|---:|")
for n in (1000, 8000):
    t = ns(f"BM_CheckChain/{n}")
    print(f"| check a chain of {n:,} sub-menus | {t / 1e6:,.1f} ms | {t / n / 1e3:,.1f} µs |")
ratio = (ns("BM_CheckChain/8000") / 8000) / (ns("BM_CheckChain/1000") / 1000)
print()
print(f"Time per menu at 8,000 menus is {ratio:.2f} times that at 1,000 (target: at most 1.5).")
sys.exit(0 if ratio <= 1.5 else 3)
PY
) || { echo "$checker"; echo "FAIL: the checker's walk does not grow linearly"; exit 1; }

# The targets it misses are printed with the figures, not a failure here.
window=$(scripts/measure-window.sh 2>/dev/null | grep -v '^Installing' || true)
medium=$(scripts/measure-medium.sh 2>/dev/null | grep -v '^Installing' || true)

cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
mem=$(free -g | awk '/^Mem:/ {print $2 " GiB"}')
{
  echo "# Performance"
  echo
  echo "Measured on $(date -u +%Y-%m-%d) on $(nproc) cores of ${cpu:-an unknown processor}, $mem of"
  echo "memory, $(. /etc/os-release && echo "$PRETTY_NAME"), by \`scripts/benchmark.sh\`."
  echo
  echo "## Menu logic (Google Benchmark, through the real setup file reader)"
  echo
  echo "The setup file is held in memory and parsed afresh at every load, as the launcher"
  echo "reads its file afresh; so each load includes the reader's work."
  echo
  echo "$logic"
  echo
  echo "## The checker's walk (Google Benchmark, one setup file on disk)"
  echo
  echo "$checker"
  echo
  if [ -f build-fuzz/fuzz-session.log ]; then
    echo "## Fuzzing (the last run of \`scripts/fuzz.sh\`)"
    echo
    echo "| target | executions | per second |"
    echo "|---|---:|---:|"
    for log in build-fuzz/fuzz-session.log build-fuzz/fuzz-ini.log build-fuzz-fast/fuzz-ini-*.log; do
      [ -f "$log" ] || continue
      case $log in
        *session*) what="session, ASan and UBSan" ;;
        build-fuzz/*) what="reader, ASan and UBSan" ;;
        *) what="reader, bounds assertions (one of two processes)" ;;
      esac
      echo "| $what | $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") |" \
        "$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log") |"
    done
    echo
  fi
  echo "## The program (\`scripts/measure-window.sh\`, beside xmessage and a bare Xlib window on the same Xvfb)"
  echo
  echo '```'
  echo "$window"
  echo '```'
  echo
  echo "## The start from a slow medium (\`scripts/measure-medium.sh\`, cold: a FUSE view mounted afresh each run)"
  echo
  echo "The demo folder read through a view that costs every read its bytes at the medium's"
  echo "throughput and every read that does not follow the one before a seek. \"medium busy\" is"
  echo "the time the medium itself took; the rest of \"exec to viewable\" is the processor's."
  echo
  echo '```'
  echo "$medium"
  echo '```'
} > docs/performance.md
cat docs/performance.md
