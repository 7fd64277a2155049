#!/usr/bin/env bash
# The launcher's start with its accessibility bridge in three desktops, on a
# virtual X server of its own: no session bus at all; a session bus with the
# accessibility bus up and assistive technology off; and with it on. Prints,
# for each: exec to viewable (median of RUNS, default 21, with quartiles),
# peak resident memory once the window is up, and the peak 2.5 s later with
# the number of the bridge's libraries then mapped (none unless it is on);
# then once more with a screen reader (Orca) running on that session. The
# probe finds the window inside a window manager's frame too, so the figures
# can be taken on a desktop; what it makes in /tmp goes at the end.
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
own_display=1
source scripts/with-display.sh

RUNS=$runs /usr/bin/python3 - build/brenvale "${OTHER:-}" <<'PY'
import atexit, os, shutil, signal, statistics, subprocess, sys, tempfile, time
sys.path.insert(0, "tests/gui")
import accessibility_test as t

runs = int(os.environ["RUNS"])
work = tempfile.mkdtemp(prefix="brenvale-measure-")
atexit.register(shutil.rmtree, work, True)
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


def start_reader(work, session_env):
    """Orca on the session, with a home, settings and debug log of its own, once it has spoken."""
    prefs = os.path.join(work, "orca-prefs")
    os.makedirs(prefs)
    log = os.path.join(work, "orca.log")
    with open(os.path.join(prefs, "orca-customizations.py"), "w") as f:
        f.write("import orca.debug\n"
                "if orca.debug.debugFile:\n"
                "    orca.debug.debugFile.reconfigure(line_buffering=True)\n")
    env = dict(session_env, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
               LC_ALL="C.UTF-8")
    reader = subprocess.Popen([sys.executable, "-c", t.ORCA_MAIN, prefs, log], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    end = time.time() + 30
    while time.time() < end:
        try:
            with open(log, errors="replace") as f:
                if "Screen reader on." in t.speech_in_log(f.read()):
                    return reader
        except OSError:
            pass
        time.sleep(0.1)
    stop(reader)
    raise RuntimeError("Orca did not start")


def stop(p):
    if p is not None and p.poll() is None:
        os.killpg(p.pid, signal.SIGTERM)
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()


session = reader = None
try:
    print("%-34s %-10s %24s %11s %11s %3s" % ("", "", "exec to viewable, median", "peak",
                                                "2.5 s later", "libs"))
    env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
    env["XDG_RUNTIME_DIR"] = os.path.join(work, "no-bus")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    measure("no session bus", env)
    session = t.Session(work)
    session.set_enabled(False)
    measure("session bus, assistive tech off", dict(os.environ))
    session.set_enabled(True)
    measure("session bus, assistive tech on", dict(os.environ))
    if shutil.which("orca"):
        reader = start_reader(work, dict(os.environ))
        measure("assistive tech on, Orca running", dict(os.environ))
    else:
        print("(Orca is not installed: no case with a screen reader running)")
finally:
    stop(reader)
    if session is not None:
        session.close()
    shutil.rmtree(work, ignore_errors=True)
PY
