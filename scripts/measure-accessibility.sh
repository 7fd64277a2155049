#!/usr/bin/env bash
# The launcher's start with its accessibility bridge in three desktops, on a
# virtual X server of its own: no session bus at all; a session bus with the
# accessibility bus up and assistive technology off; and with it on. Prints,
# for each: exec to viewable (median of RUNS, default 21, with quartiles),
# peak resident memory once the window is up, and the peak 2.5 s later with
# the number of the bridge's libraries then mapped (none unless it is on).
# BRENVALE_DISPLAY=:N uses that running X server instead.
# OTHER=path/to/brenvale measures another build beside this one, run by run
# in turns, for a comparison on the same machine at the same time.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-21}

scripts/install-deps.sh >/dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target brenvale startup_probe >/dev/null
# BRENVALE_DISPLAY names a running X server to use; else one of its own.
if [ -n "${BRENVALE_DISPLAY:-}" ]; then
  export DISPLAY=$BRENVALE_DISPLAY
else
  own_display=1
fi
source scripts/with-display.sh

RUNS=$runs /usr/bin/python3 - build/brenvale "${OTHER:-}" <<'PY'
import os, shutil, statistics, subprocess, sys, tempfile, time
sys.path.insert(0, "tests/gui")
import accessibility_test as t

runs = int(os.environ["RUNS"])
work = tempfile.mkdtemp(prefix="brenvale-measure-")
builds = {"this build": sys.argv[1]}
if sys.argv[2]:
    builds["other"] = sys.argv[2]
folders = {}
for name, exe in builds.items():
    folder = os.path.join(work, str(len(folders)))
    shutil.copytree("examples/demo", folder)
    subprocess.run(["strip", "-o", os.path.join(folder, "brenvale"), exe], check=True)
    folders[name] = os.path.join(folder, "brenvale")


def measure(desktop, env):
    times = {n: [] for n in folders}
    peak = {n: 0 for n in folders}
    for i in range(runs):
        order = list(folders.items())
        for name, exe in (order if i % 2 == 0 else order[::-1]):
            out = subprocess.run(["build/startup_probe", "Brenvale", exe], env=env,
                                 capture_output=True, text=True, check=True).stdout
            times[name].append(float(out.split("ms=")[1].split()[0]))
            peak[name] = max(peak[name], int(out.split("hwm_kb=")[1]))
    for name, exe in folders.items():
        p = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t.window_of(p.pid)
        time.sleep(2.5)
        with open("/proc/%d/status" % p.pid) as f:
            later = [l.split()[1] for l in f if l.startswith("VmHWM")][0]
        libs = len(t.mapped_bridge_libraries(p.pid))
        p.kill()
        p.wait()
        q = statistics.quantiles(times[name], n=4)
        print("%-34s %-10s %6.2f ms (%.2f-%.2f) %8d kB %8s kB %3d" %
              (desktop, name, statistics.median(times[name]), q[0], q[2], peak[name], later, libs))


print("%-34s %-10s %24s %11s %11s %3s" % ("", "", "exec to viewable, median", "peak",
                                            "2.5 s later", "libs"))
env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
env["XDG_RUNTIME_DIR"] = os.path.join(work, "no-bus")
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
measure("no session bus", env)
session = t.Session(work)
try:
    session.set_enabled(False)
    measure("session bus, assistive tech off", dict(os.environ))
    session.set_enabled(True)
    measure("session bus, assistive tech on", dict(os.environ))
finally:
    session.close()
    shutil.rmtree(work, ignore_errors=True)
PY
