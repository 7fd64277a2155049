#!/usr/bin/env bash
# Time from a program's start to a screen reader's first words about it: Orca,
# running on a session of its own (session bus, accessibility bus, registry,
# settings and runtime folder of its own, its speech read from its debug log),
# hears the launcher start, and, beside it, a tiny GTK 3 window (Python, one
# button) started the same way. Prints each one's median of RUNS (default 9)
# with the quartiles, run by run in turns. BRENVALE_DISPLAY=:N uses that
# running X server instead of a virtual one of its own; LAUNCHER=file measures
# another build.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-9}

if [ -z "${LAUNCHER:-}" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j4 --target brenvale >/dev/null
fi
if [ -n "${BRENVALE_DISPLAY:-}" ]; then
  export DISPLAY=$BRENVALE_DISPLAY
else
  own_display=1
fi
source scripts/with-display.sh

RUNS=$runs /usr/bin/python3 - "${LAUNCHER:-build/brenvale}" <<'PY'
import os, shutil, signal, statistics, subprocess, sys, tempfile, time
sys.path.insert(0, "tests/gui")
import accessibility_test as t

GTK_WINDOW = """
import gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk
w = Gtk.Window(title='GTK window')
w.add(Gtk.Button(label='A button'))
w.connect('destroy', Gtk.main_quit)
w.show_all()
Gtk.main()
"""

runs = int(os.environ["RUNS"])
work = tempfile.mkdtemp(prefix="brenvale-first-words-")
session = t.Session(work)
orca = None
try:
    session.set_enabled(True)
    folder = t.copy_demo("examples/demo", sys.argv[1], work)
    orca, log = t.start_orca(work)
    end = time.monotonic() + 30
    while time.monotonic() < end and not t.times_said(log, "Screen reader on."):
        time.sleep(0.1)
    if not t.times_said(log, "Screen reader on."):
        sys.exit("Orca did not start")
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
    programs = {
        "brenvale": ([os.path.join(folder, "brenvale")], "Brenvale frame."),
        "GTK 3 window": ([sys.executable, "-c", GTK_WINDOW], "GTK window frame."),
    }
    times = {name: [] for name in programs}
    for run in range(runs):
        for name, (argv, first) in programs.items():
            before = t.times_said(log, first)
            t0 = time.monotonic()
            p = subprocess.Popen(argv, cwd="/", stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            end = t0 + 15
            said = None
            while time.monotonic() < end:
                if t.times_said(log, first) > before:
                    said = time.monotonic() - t0
                    break
                time.sleep(0.003)
            p.kill()
            p.wait()
            if said is not None:
                times[name].append(said * 1000)
            else:
                print("run %d, %s: no words within 15 s" % (run + 1, name))
            time.sleep(1)  # Orca done with the window that went
    print("Start to Orca's first words (\"... frame.\"), ms, %d runs each:" % runs)
    for name, ms in times.items():
        if len(ms) >= 3:
            q = statistics.quantiles(ms, n=4)
            print("  %-14s median %5.0f   quartiles %5.0f %5.0f   (%d heard)"
                  % (name, statistics.median(ms), q[0], q[2], len(ms)))
        else:
            print("  %-14s heard %d times: %s" % (name, len(ms), ms))
finally:
    if orca is not None and orca.poll() is None:
        os.killpg(orca.pid, signal.SIGKILL)
        orca.wait()
    session.close()
    shutil.rmtree(work, ignore_errors=True)
PY
