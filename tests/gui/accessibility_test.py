#!/usr/bin/python3
"""The launcher as a screen reader meets it, through AT-SPI.

    accessibility_test.py tree   LAUNCHER CHECKER BRAND DEMO
    accessibility_test.py orca    LAUNCHER DEMO
    accessibility_test.py loading LAUNCHER DEMO
    accessibility_test.py speech-log

`tree`: on a session bus of its own, with at-spi2's bus launcher and registry
started here and assistive technology switched on, pyatspi reads the
launcher's tree (frame, entries with names, roles, descriptions, extents and
states) for the plain main menu, the titled sub-menu and a second language,
and checks them against the menus as brenvale-check models them; follows the
focus through Tab, Shift+Tab, Up and Down with wrap-around, with the focus
events it receives; activates entries through their action; reads the error
box as a dialog; and leaves through Exit. A branded copy is named by its
brand's title, and on a desktop of twice the scale the extents are the
scaled window's.

`orca`: Orca itself, started on that session with its debug log as the
record of what it speaks, says the caption (and description) of each entry
that the keys highlight, in the main menu, the sub-menu and the error box.

`loading`: with assistive technology off, without a session bus, with a bus
that never answers, with an "autolaunch:" address and with NO_AT_BRIDGE=1,
the launcher maps none of the bridge's libraries, and starts and closes as
always; with it on, it does. GNOME_ACCESSIBILITY=1 turns it on without the
status, yet never waits on a bus that does not answer; no case starts a bus
(stand-ins for dbus-launch and dbus-daemon first on PATH record any start).

`speech-log`: the reader of Orca's debug log, on each form it writes speech in.

The others need an X display (DISPLAY). Exits 77 (skipped) only when a system piece is
missing; scripts/install-deps.sh installs them all.
"""

import json
import re
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY = "/usr/libexec/at-spi2-registryd"
# What the bridge brings into the launcher; none of it may be mapped while
# assistive technology is off.
BRIDGE_LIBRARIES = ("libatk-1.0.so", "libatk-bridge-2.0.so", "libatspi.so", "libdbus-1.so",
                    "libglib-2.0.so", "libgobject-2.0.so", "libgio-2.0.so")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return ok


def skip(why):
    print("SKIPPED:", why)
    sys.exit(SKIP)


def need_tools():
    if not os.environ.get("DISPLAY"):
        skip("no X display")
    for tool in ("dbus-daemon", "xdotool", "xwininfo", "xprop", "xrdb"):
        if shutil.which(tool) is None:
            skip(tool + " is not installed")
    for path in (BUS_LAUNCHER, REGISTRY):
        if not os.access(path, os.X_OK):
            skip(path + " is not installed")


class Session:
    """A session bus with the accessibility bus and registry, all ended at the end."""

    def __init__(self, work, accessibility=True):
        self.work = work
        self.processes = []
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        # Sockets of the buses go here, away from any other session.
        os.environ["XDG_RUNTIME_DIR"] = runtime
        r, w = os.pipe()
        self.start(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % w],
                   pass_fds=(w,))
        os.close(w)
        with os.fdopen(r) as f:
            self.address = f.readline().strip()
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.address
        if accessibility:
            self.start([BUS_LAUNCHER, "--launch-immediately"])
            self.wait_for_name("org.a11y.Bus")
            self.start([REGISTRY])

    def start(self, argv, **kw):
        p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True, **kw)
        self.processes.append(p)
        return p

    def send(self, *args):
        return subprocess.run(["dbus-send", "--session", "--print-reply"] + list(args),
                              capture_output=True, text=True, timeout=10)

    def wait_for_name(self, name, seconds=10):
        end = time.time() + seconds
        while time.time() < end:
            r = self.send("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.NameHasOwner", "string:" + name)
            if "boolean true" in r.stdout:
                return True
            time.sleep(0.05)
        raise RuntimeError(name + " never appeared on the session bus")

    def set_enabled(self, on):
        r = self.send("--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                      "string:org.a11y.Status", "string:IsEnabled",
                      "variant:boolean:" + ("true" if on else "false"))
        if r.returncode != 0:
            raise RuntimeError("cannot set IsEnabled: " + r.stderr)

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.processes = []


def copy_demo(demo, launcher, work, name="demo"):
    folder = os.path.join(work, name)
    shutil.copytree(demo, folder, symlinks=True)
    shutil.copy2(launcher, os.path.join(folder, "brenvale"))
    return folder


def start_launcher(folder, env=None):
    e = dict(os.environ)
    e.update(env or {})
    for k, v in list(e.items()):
        if v is None:
            del e[k]
    return subprocess.Popen([os.path.join(folder, "brenvale")], env=e, cwd="/",
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def window_of(pid, seconds=20):
    """The launcher's top-level window, once it is viewable: (id, x, y, w, h)."""
    end = time.time() + seconds
    while time.time() < end:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True)
        for wid in r.stdout.split():
            info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
            fields = {}
            for line in info.splitlines():
                k, _, v = line.strip().partition(":")
                fields[k] = v.strip()
            if fields.get("Map State") == "IsViewable" and fields.get("Width") != "1":
                return (int(wid), int(fields["Absolute upper-left X"]),
                        int(fields["Absolute upper-left Y"]), int(fields["Width"]),
                        int(fields["Height"]))
        time.sleep(0.05)
    raise RuntimeError("the launcher's window never showed")


def mapped_bridge_libraries(pid):
    with open("/proc/%d/maps" % pid) as f:
        paths = {line.split()[-1] for line in f if "/" in line}
    return sorted(p for p in paths if any(os.path.basename(p).startswith(l) for l in BRIDGE_LIBRARIES))


def children_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return f.read().split()
    except OSError:
        return []


def alive(pid):
    try:
        with open("/proc/%s/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "30"] + list(keys), check=True)


def shown(caption):
    """A caption as the screen shows it: '&' marks the next character, '&&' is one '&'."""
    out, i = [], 0
    while i < len(caption):
        if caption[i] == "&" and i + 1 < len(caption):
            out.append(caption[i + 1])
            i += 2
        elif caption[i] == "&":
            i += 1
        else:
            out.append(caption[i])
            i += 1
    return "".join(out)


# --- tree ---------------------------------------------------------------------

def expected_children(menu):
    """(name, role, description, label rect, focusable) of every label, in order."""
    out = []
    if menu["title"]:
        out.append((shown(menu["title"]["caption"]), "heading", "", menu["title"]["label"], False))
    for item in menu["items"]:
        out.append((shown(item["caption"]), "push button", shown(item["description"]),
                    item["label"], True))
    if menu["exit"]:
        out.append((shown(menu["exit"]["caption"]), "push button", "", menu["exit"]["label"], True))
    for lang in menu["languages"]:
        out.append((shown(lang["name"]), "radio button", "", lang["label"], True))
    return out


def container_name(menu):
    """The menu's container is named by its title, the main menu by the window's."""
    return shown(menu["title"]["caption"]) if menu["title"] else "Brenvale"


def checked_language(menu):
    """The language entry of the file the menu comes from."""
    return [shown(l["name"]) for l in menu["languages"] if l["target"] == menu["file"]]


def run_tree(launcher, checker, brand, demo):
    need_tools()
    try:
        import gi
        gi.require_version("Atspi", "2.0")
    except (ImportError, ValueError):
        skip("python3-pyatspi (gi's Atspi) is not installed")
    work = tempfile.mkdtemp(prefix="brenvale-a11y-")
    session = Session(work)
    launched = None
    try:
        session.set_enabled(True)
        folder = copy_demo(demo, launcher, work)
        # One caption with the prefix markers, shown as on the screen.
        setup = os.path.join(folder, "setup.ini")
        with open(setup, encoding="utf-8") as f:
            text = f.read()
        with open(setup, "w", encoding="utf-8") as f:
            f.write(text.replace("Caption=Web site", "Caption=&Web && site", 1))
        model = json.loads(subprocess.run([checker, "--json", folder], capture_output=True,
                                          text=True).stdout)
        menus = {(m["file"], m["menu"]): m for m in model["menus"]}

        import pyatspi  # after the bus is set, which it joins on import
        from gi.repository import GLib

        # The pointer rests away from where the window comes up: else the
        # entry under it is highlighted before any key.
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
        launched = start_launcher(folder)
        wid, wx, wy, ww, wh = window_of(launched.pid)
        check_tree(pyatspi, GLib, launched, wid, (wx, wy, ww, wh), menus)
        if launched.poll() is None:  # Exit failed: it is ended here
            launched.kill()
            launched.wait()

        # A branded launcher is named by its brand's title.
        title = "Example Setup \u00e9"
        branded = os.path.join(folder, "brenvale")
        os.unlink(branded)
        subprocess.run([brand, "--title", title, launcher, branded], check=True,
                       capture_output=True)
        launched = start_launcher(folder)
        window_of(launched.pid)
        app = find_app(pyatspi, launched.pid, Events(pyatspi, GLib))
        if check(app is not None and app.childCount == 1, "the branded launcher is on the desktop"):
            check(app.name == title and app[0].name == title,
                  "the branded frame is named %r: %r %r" % (title, app.name, app[0].name))
        launched.kill()
        launched.wait()

        # On a desktop of twice the scale, the extents are the scaled window's.
        shutil.copy2(launcher, branded)
        with desktop_dpi(192):
            launched = start_launcher(folder)
            window = window_of(launched.pid)[1:]
        app = find_app(pyatspi, launched.pid, Events(pyatspi, GLib))
        if check(app is not None and app.childCount == 1, "the scaled launcher is on the desktop"):
            check_scaled(pyatspi, app[0], window, menus[("setup.ini", "MainMenu")], 2)
    finally:
        if launched is not None and launched.poll() is None:
            launched.kill()
            launched.wait()
        session.close()
        shutil.rmtree(work, ignore_errors=True)


class Events:
    def __init__(self, pyatspi, GLib):
        self.pyatspi, self.GLib = pyatspi, GLib
        self.focus = []      # names of what took the focus, in order
        self.children = 0    # children-changed events of the frame
        pyatspi.Registry.registerEventListener(self.on_event, "object:state-changed:focused",
                                               "focus:", "object:children-changed")

    def on_event(self, e):
        try:
            if e.type.startswith("object:state-changed:focused") and e.detail1 == 1:
                self.focus.append(e.source.name)
            elif e.type.startswith("object:children-changed"):
                self.children += 1
        except Exception:  # an object gone meanwhile
            pass

    def pump(self, seconds, until=lambda: False):
        ctx = self.GLib.MainContext.default()
        end = time.time() + seconds
        while time.time() < end:
            while ctx.pending():
                ctx.iteration(False)
            if until():
                return True
            time.sleep(0.02)
        return until()


def find_app(pyatspi, pid, events, seconds=15):
    found = []

    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    found.append(app)
                    return True
            except Exception:
                pass
        return False

    events.pump(seconds, look)
    return found[0] if found else None


def states(obj, pyatspi):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def check_menu(pyatspi, container, window, menu, what, focused=None):
    want = expected_children(menu)
    got = list(container)
    check(container.getRoleName() == "panel" and container.name == container_name(menu),
          "%s: the container is %s %r" % (what, container.getRoleName(), container.name))
    checked = [c.name for c in got if "checked" in states(c, pyatspi)]
    check(checked == checked_language(menu), "%s: checked %s" % (what, checked))
    check([c.name for c in got] == [w[0] for w in want],
          "%s: children named %s, not %s" % (what, [c.name for c in got], [w[0] for w in want]))
    for child, (name, role, description, rect, focusable) in zip(got, want):
        check(child.getRoleName() == role, "%s: %r is a %s, not a %s" % (what, name, child.getRoleName(), role))
        check(child.description == description,
              "%s: %r described %r, not %r" % (what, name, child.description, description))
        e = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        expect = (window[0] + rect["left"], window[1] + rect["top"], rect["width"], rect["height"])
        check((e.x, e.y, e.width, e.height) == expect,
              "%s: %r at %s, not %s" % (what, name, (e.x, e.y, e.width, e.height), expect))
        s = states(child, pyatspi)
        check({"visible", "showing", "enabled"} <= s, "%s: %r states %s" % (what, name, sorted(s)))
        check(("focusable" in s) == focusable, "%s: %r focusable is %s" % (what, name, "focusable" in s))
        check(("focused" in s) == (name == focused),
              "%s: %r is focused (%s) before any key" % (what, name, "focused" in s))
        if focusable:
            action = child.queryAction()
            check(action.nActions == 1 and action.getName(0) == "click",
                  "%s: %r has the one action click" % (what, name))


class desktop_dpi:
    """Xft.dpi in the display's resources while the block runs, as a scaled desktop sets it."""

    def __init__(self, dpi):
        self.dpi = dpi

    def __enter__(self):
        r = subprocess.run(["xprop", "-root", "RESOURCE_MANAGER"], capture_output=True, text=True)
        self.old = None
        if "=" in r.stdout and "not found" not in r.stdout:
            self.old = subprocess.run(["xrdb", "-query"], capture_output=True, text=True).stdout
        kept = "".join(l + "\n" for l in (self.old or "").splitlines()
                       if not l.startswith("Xft.dpi:"))
        subprocess.run(["xrdb", "-nocpp", "-load", "-"], input=kept + "Xft.dpi:\t%d\n" % self.dpi,
                       text=True, check=True)

    def __exit__(self, *exc):
        if self.old is None:
            subprocess.run(["xprop", "-root", "-remove", "RESOURCE_MANAGER"], check=True)
        else:
            subprocess.run(["xrdb", "-nocpp", "-load", "-"], input=self.old, text=True, check=True)


def check_scaled(pyatspi, frame, window, menu, scale):
    e = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check((e.x, e.y, e.width, e.height) == tuple(window), "scaled: the frame at %s, the window at %s"
          % ((e.x, e.y, e.width, e.height), window))
    check(window[2] == 400 * scale, "scaled: the window is %d wide" % window[2])
    for child, (name, _, _, rect, _) in zip(frame[0], expected_children(menu)):
        e = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # The scaled place and size of the label as the model has it at scale
        # 1; the text drawn sharp at the scaled size differs from that by a
        # few pixels (and moves the right-aligned languages by as many).
        near = lambda got, want, slack: abs(got - want) <= slack
        ok = (near(e.x, window[0] + rect["left"] * scale, 3 * scale)
              and near(e.y, window[1] + rect["top"] * scale, scale)
              and near(e.width, rect["width"] * scale, max(3 * scale, rect["width"] * scale // 10))
              and near(e.height, rect["height"] * scale, scale))
        check(ok, "scaled: %r at %s for %s" % (name, (e.x, e.y, e.width, e.height), rect))


def focused_names(frame, pyatspi):
    return [c.name for c in frame if "focused" in states(c, pyatspi)]



def check_key_listener(pyatspi, events, launched, menu, names):
    """A reader's synchronous key listener sees every key before the menu; a key it takes
    the menu never acts on."""
    seen = []

    def on_key(e):
        seen.append((e.type, e.event_string))
        # Escape and KP_Enter are the reader's; the others go on to the menu.
        return e.event_string in ("Escape", "KP_Enter")

    pyatspi.Registry.registerKeystrokeListener(
        on_key, mask=pyatspi.allModifiers(),
        kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
        synchronous=True, preemptive=True)
    try:
        at = focused_names(menu, pyatspi)
        for k in ("Escape", "KP_Enter"):
            del seen[:]
            key(k)
            events.pump(3, lambda: len(seen) >= 2)
            check([s[1] for s in seen] == [k, k] and seen[0][0] != seen[1][0],
                  "%s reaches the listener pressed and released: %s" % (k, seen))
            events.pump(1)
            check(launched.poll() is None and focused_names(menu, pyatspi) == at
                  and [c.name for c in menu] == names,
                  "%s, taken by the listener, does nothing in the menu" % k)
        del seen[:]
        before = len(events.focus)
        key("Tab")
        check(events.pump(5, lambda: events.focus[before:] == [names[1]]),
              "Tab, not taken, moves the focus: %s" % events.focus[before:])
        check(("Tab" in [s[1] for s in seen]), "the listener saw Tab: %s" % seen)
    finally:
        pyatspi.Registry.deregisterKeystrokeListener(
            on_key, mask=pyatspi.allModifiers(),
            kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT))
    # Back where it was for the steps that follow.
    before = len(events.focus)
    key("shift+Tab")
    events.pump(5, lambda: events.focus[before:] == [names[0]])

def check_tree(pyatspi, GLib, launched, wid, window, menus):
    events = Events(pyatspi, GLib)
    app = find_app(pyatspi, launched.pid, events)
    if not check(app is not None, "the launcher's application is on the desktop"):
        return
    check(mapped_bridge_libraries(launched.pid) != [],
          "with assistive technology on, the bridge's libraries are mapped")
    check(app.name == "Brenvale", "the application is named %r" % app.name)
    check(app.childCount == 1, "one window: %d" % app.childCount)
    frame = app[0]
    check(frame.getRoleName() == "frame" and frame.name == "Brenvale",
          "the frame: %s %r" % (frame.getRoleName(), frame.name))
    e = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check((e.x, e.y, e.width, e.height) == window, "the frame at %s, the window at %s" %
          ((e.x, e.y, e.width, e.height), window))
    check({"active", "showing"} <= states(frame, pyatspi), "the frame is active and showing")
    # The menu, and the description box as a label that flat review reads.
    check(frame.childCount == 2 and frame[1].getRoleName() == "label",
          "the frame holds the menu and the description: %s"
          % [(c.getRoleName(), c.name) for c in frame])
    menu = frame[0]

    main = menus[("setup.ini", "MainMenu")]
    check_menu(pyatspi, menu, window, main, "main menu")
    # Before any key, the container has the focus, and the start is told: the
    # frame activated, the focus on the menu.
    check("focused" in states(menu, pyatspi), "the menu has the focus before any key")
    check(events.pump(5, lambda: events.focus == ["Brenvale"]),
          "the start tells the focus on the menu: %s" % events.focus)
    del events.focus[:]
    names = [w[0] for w in expected_children(main)]
    last = len(names) - 1

    # Tab, Shift+Tab, Down and Up with wrap-around, each one focus event.
    for keys, at in ((["Tab"], 0), (["Tab"], 1), (["shift+Tab"], 0), (["shift+Tab"], last),
                     (["Down"], 0), (["Up"], last), (["Up"], last - 1), (["Down"], last),
                     (["Tab"], 0)):
        before = len(events.focus)
        key(*keys)
        moved = events.pump(10, lambda: events.focus[before:] == [names[at]]
                            and focused_names(menu, pyatspi) == [names[at]])
        check(moved, "%s: focus on %r; events %s, focused %s" %
              ("+".join(keys), names[at], events.focus[before:], focused_names(menu, pyatspi)))

    # The description box reads, as text where it shows, the highlighted
    # entry's description.
    description = frame[1].queryText()
    e = frame[1].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(description.getText(0, -1) == expected_children(main)[0][2]
          and "showing" in states(frame[1], pyatspi)
          and (e.x - window[0], e.y - window[1], e.width, e.height) == (192, 82, 153, 129),
          "the description box: %r at %s" % (description.getText(0, -1),
                                             (e.x - window[0], e.y - window[1], e.width, e.height)))
    # The languages are one group, told in the order readers count back.
    languages = [c for c in menu if c.getRoleName() == "radio button"]
    for c in languages:
        groups = [[r.getTarget(i).name for i in range(r.getNTargets())]
                  for r in c.getRelationSet()
                  if r.getRelationType() == pyatspi.RELATION_MEMBER_OF]
        check(groups == [[l.name for l in reversed(languages)]],
              "%r is a member of the languages: %s" % (c.name, groups))
    action = menu[0].queryAction()
    check(action.getDescription(0) == "Clicks the button",
          "the action is described: %r" % action.getDescription(0))
    check(menu[0].get_object_locale() == "en" and frame.get_object_locale() == "en",
          "the locale is the menu's language: %r" % menu[0].get_object_locale())

    check_key_listener(pyatspi, events, launched, menu, names)

    # Another program's window takes the keyboard focus: the frame is active
    # only while the menu's window has it.
    other = subprocess.Popen(["xmessage", "another program"], env=dict(os.environ, LC_ALL="C"),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # xmessage names no process on its window: found by its name.
        owid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                               "^xmessage$"], capture_output=True, text=True,
                              timeout=20).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", str(owid)], check=True)
        check(events.pump(5, lambda: "active" not in states(frame, pyatspi)),
              "the frame is not active while another window has the focus")
        before = len(events.focus)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(wid)], check=True)
        check(events.pump(5, lambda: "active" in states(frame, pyatspi)),
              "the frame is active again with the focus")
        # The focus is told again: the entry still highlighted.
        check(events.pump(5, lambda: events.focus[before:] == [names[0]]),
              "on return the focus is told: %s" % events.focus[before:])
    finally:
        other.kill()
        other.wait()

    def activate(name):
        for c in menu:
            if c.name == name:
                c.queryAction().doAction(0)
                return True
        return check(False, "no entry %r to activate" % name)

    def loads(shown_menu, what, switched=False):
        before, focus_before = events.children, len(events.focus)
        want = [w[0] for w in expected_children(shown_menu)]
        ok = events.pump(10, lambda: events.children > before and [c.name for c in menu] == want)
        check(ok, "%s: children-changed events (%d) and the new children %s" %
              (what, events.children - before, [c.name for c in menu]))
        # The reader is told the new menu: the focus goes to its container,
        # or after a switch to the language now in use.
        name = checked_language(shown_menu)[0] if switched else container_name(shown_menu)
        focused = lambda: (name in focused_names(menu, pyatspi) if switched
                           else "focused" in states(menu, pyatspi))
        check(events.pump(5, lambda: name in events.focus[focus_before:] and focused()),
              "%s: the focus goes to %r: %s" % (what, name, events.focus[focus_before:]))
        check_menu(pyatspi, menu, window, shown_menu, what, name if switched else None)

    # The titled sub-menu, through the action of its entry.
    activate("More")
    loads(menus[("setup.ini", "More")], "sub-menu")

    # The error box: a dialog beside the frame with the box's text, its OK
    # button focused, gone again after OK.
    before = len(events.focus)
    activate("Broken link")
    check(events.pump(10, lambda: app.childCount == 2), "the error box shows as a second window")
    if app.childCount == 2:
        dialog = app[1]
        check(dialog.getRoleName() == "dialog" and dialog.name == "Error",
              "the box: %s %r" % (dialog.getRoleName(), dialog.name))
        parts = [(c.getRoleName(), c.name) for c in dialog]
        check(len(parts) == 2 and parts[0][0] == "label" and parts[1] == ("push button", "OK"),
              "the box holds its text and OK: %s" % parts)
        text = parts[0][1] if parts else ""
        check(text.startswith(("File is corrupt:\n", "Unable to find file:\n"))
              and text.endswith("damaged-setup"), "the box's text: %r" % text)
        # Its text is a text too, as readers read a label's, line by line.
        label = dialog[0].queryText()
        line = label.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)
        check(label.getText(0, -1) == text and label.characterCount == len(text)
              and line[0] == text.split("\n")[0] + "\n",
              "the box's text as text: %r, first line %r" % (label.getText(0, -1), line))
        check(events.pump(5, lambda: "OK" in events.focus[before:]), "OK takes the focus")
        check(not {"active"} <= states(frame, pyatspi), "the frame is not active under the box")
        dialog[1].queryAction().doAction(0)
        check(events.pump(10, lambda: app.childCount == 1), "OK closes the box")
        check(events.pump(5, lambda: "active" in states(frame, pyatspi)), "the frame is active again")

    activate("Back")
    loads(main, "back to the main menu")

    # A second language.
    activate("Deutsch")
    german = menus[("de.ini", "MainMenu")]
    loads(german, "German", switched=True)
    check(menu[0].get_object_locale() == "de", "German: the locale %r" % menu[0].get_object_locale())
    check(menu[0].queryAction().getDescription(0) == "Klickt auf die Schaltfläche",
          "German: the action described %r" % menu[0].queryAction().getDescription(0))
    first = expected_children(german)[0][0]
    before = len(events.focus)
    key("Tab")
    check(events.pump(10, lambda: events.focus[before:] == [first]),
          "Tab in German focuses %r: %s" % (first, events.focus[before:]))

    # Every other menu of the folder, as a reader walks it: each language's
    # main menu and every sub-menu it links, there and back.
    current, seen = german, {("setup.ini", "MainMenu"), ("setup.ini", "More"), ("de.ini", "MainMenu")}
    for f in sorted({f for f, _ in menus}):
        if f != current["file"]:
            lang = [l for l in current["languages"] if l["target"] == f]
            if not check(lang != [], "a language entry for %s" % f):
                continue
            activate(shown(lang[0]["name"]))
            current = menus[(f, current["menu"])]
            seen.add((f, current["menu"]))
            loads(current, "%s %s" % (f, current["menu"]), switched=True)
        for item in current["items"]:
            if item["kind"] != "submenu" or (f, item["target"]) in seen:
                continue
            seen.add((f, item["target"]))
            sub = menus[(f, item["target"])]
            activate(shown(item["caption"]))
            loads(sub, "%s %s" % (f, item["target"]))
            back = [i for i in sub["items"] if i["kind"] == "submenu" and i["target"] == current["menu"]]
            if check(back != [], "a way back from %s %s" % (f, item["target"])):
                activate(shown(back[0]["caption"]))
                loads(current, "back in %s %s" % (f, current["menu"]))
    check(seen == set(menus), "every menu of the folder read; not: %s" % sorted(set(menus) - seen))

    # Exit, through its action, ends the launcher.
    activate(shown(current["exit"]["caption"]))
    try:
        launched.wait(10)
        err = launched.stderr.read().decode(errors="replace")
        check(launched.returncode == 0, "Exit ends the launcher with 0: %s\n%s" %
              (launched.returncode, err))
        check("Sanitizer" not in err and "runtime error" not in err, "sanitizer report:\n" + err)
    except subprocess.TimeoutExpired:
        check(False, "Exit's action closes the launcher")


# --- orca -------------------------------------------------------------------

# Orca started from its own modules as its command starts it, leaving out the
# command's refusal to run beside another Orca of the same user (found by
# process name): another session's reader on this machine neither stops this
# one nor is stopped by it.
ORCA_MAIN = """
import sys
sys.path.insert(1, '/usr/lib/python3/dist-packages')
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[2], 'w')
from orca import orca
manager = orca.getSettingsManager()
manager.activate(sys.argv[1], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
"""


# Another program's window, which a reader reads: GTK's, with one button.
OTHER_PROGRAM = """
import gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk
w = Gtk.Window(title='another program')
w.add(Gtk.Button(label='Other button'))
w.connect('destroy', Gtk.main_quit)
w.show_all()
Gtk.main()
"""


def give_focus(wid):
    """Makes a window the active one: through the window manager where one runs
    (the suite runs bare too), else by setting the input focus directly."""
    if subprocess.run(["xdotool", "windowactivate", "--sync", wid], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)


# What Orca speaks, as its debug log records it (orca/speech.py), one entry a
# line, the text over several indented lines where it has line breaks:
#   "SPEECH OUTPUT: 'text'{voice}"   speak(), with " voice=NAME" before the voice
#                                    where it is not the default one, and a blank
#                                    before it for a key's or character's echo;
#   "SPEECH OUTPUT: 'text'[{voice}]" flat review, whose voice comes as a list;
#   "SPEECH OUTPUT: 'text'"          say-all without a speech server, no voice.
SPEECH_ENTRY = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=[^\s{]+)? ?(?=\{|\[\{|\[\]|$)",
                          re.S | re.M)


def speech_in_log(text):
    """What Orca said, in order, each text's blanks and line breaks made one blank."""
    return [" ".join(t.split()) for t in SPEECH_ENTRY.findall(text)]


def run_speech_log():
    """The log's reader against each form, with the timestamps Orca puts before them."""
    log = ("06:30:01.000001 - SPEECH OUTPUT: 'Brenvale frame.'{'family': {'name': 'x'}}\n"
           "06:30:01.000002 - SPEECH OUTPUT: 'Read me push button.' voice=uppercase"
           "{'average-pitch': 7.0}\n"
           "06:30:01.000003 - SPEECH OUTPUT: 'Tab ' {'family': {}}\n"
           "06:30:01.000004 - SPEECH OUTPUT: 'What is on\n"
           "                  this disc.'{'family': {}}\n"
           "06:30:01.000005 - SPEECH OUTPUT: 'What's new  push button'[{'family': {}}]\n"
           "06:30:01.000006 - SPEECH OUTPUT: 'Said all, to the end.'\n"
           "06:30:01.000007 - SPEECH: Last spoke 0.1 seconds ago\n"
           "06:30:01.000008 - SPEECH OUTPUT: 'x' {'family': {}}\n")
    want = ["Brenvale frame.", "Read me push button.", "Tab", "What is on this disc.",
            "What's new push button", "Said all, to the end.", "x"]
    got = speech_in_log(log)
    check(got == want, "the three forms of Orca's speech log read as %s, expected %s" % (got, want))
    if failures:
        sys.exit(1)


def orca_steps(folder):
    """(what, keys, what Orca must say after them), the demo walked as a blind person would:
    the error box's text names the folder."""
    broken = "File is corrupt: %s/tools/damaged-setup." % folder
    return [
        ("the start, before any key", [], ["Brenvale frame.", "Brenvale panel."]),
        ("Tab", ["Tab"], ["Read me push button.", "What is on this disc."]),
        ("Down to More", ["Down"] * 5, ["More push button.", "Release notes."]),
        ("Enter on the sub-menu", ["Return"], ["And more panel."]),
        ("Tab in the sub-menu", ["Tab"], ["What's new push button.", "What changed."]),
        ("Enter on Broken link", ["Tab", "Return"], ["Error dialog %s" % broken, "OK push button."]),
        ("another window over the box", ["other"], ["Other button push button."]),
        # Back to the open box, as Alt+Tab or a window manager's activate brings it.
        ("back to the box", ["box"], ["Error dialog %s" % broken, "OK push button."]),
        ("OK", ["Return"], ["Broken link push button."]),
        ("Back", ["Tab", "Return"], ["Brenvale panel."]),
        # Orca's own command: its "where am I", and the menu opens nothing.
        ("KP_Enter: where am I", ["Tab", "KP_Enter"],
         ["Read me push button What is on this disc."]),
        ("English, the language in use", ["shift+Tab"] * 3, ["English.", "selected radio button"]),
        # A switch is heard on the language now in use, in its own words.
        ("Deutsch", ["Tab", "Return"], ["Deutsch.", "selected radio button"]),
        ("Deutsch, now in use", ["shift+Tab"] * 3, ["Deutsch.", "selected radio button"]),
        # One of the group of languages, counted.
        ("where am I on Deutsch", ["KP_Enter"], ["Deutsch radio button.", "selected.", "2 of 3."]),
        ("Français", ["Down", "Return"], ["Français.", "selected radio button"]),
        ("Français, now in use", ["shift+Tab"] * 2, ["Français.", "selected radio button"]),
        ("back to English", ["shift+Tab", "shift+Tab", "Return"], ["English.", "selected radio button"]),
        # Quick typing, 20 ms apart: to the sub-menu and back, then a switch.
        ("quick typing", ["Tab"] * 6 + ["Return"] + ["quick"], ["Français.", "selected radio button"]),
        ("back to English again", ["shift+Tab"] * 4 + ["Return"], ["English.", "selected radio button"]),
        ("another window takes the focus", ["other"], ["Other button push button."]),
        ("the focus comes back", ["back"], ["Brenvale frame.", "Brenvale panel."]),
    ]


def start_orca(work):
    """Orca on the session, with a home, settings and runtime folder of its own
    under `work` (the session bus's runtime folder is already the caller's):
    (its process, its debug log)."""
    log = os.path.join(work, "orca.log")
    prefs = os.path.join(work, "orca-prefs")
    os.makedirs(prefs)
    # Orca's own hook in its preferences folder: its debug log written a
    # line at a time, so that what it says can be read as it says it.
    with open(os.path.join(prefs, "orca-customizations.py"), "w") as f:
        f.write("import orca.debug\n"
                "if orca.debug.debugFile:\n"
                "    orca.debug.debugFile.reconfigure(line_buffering=True)\n")
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"),
               XDG_CACHE_HOME=os.path.join(work, "cache"), LC_ALL="C.UTF-8")
    orca = subprocess.Popen([sys.executable, "-c", ORCA_MAIN, prefs, log], env=env,
                            stdout=open(log + ".out", "w"), stderr=subprocess.STDOUT,
                            start_new_session=True)
    return orca, log


def times_said(log, phrase):
    """How often Orca has said `phrase`, as one whole utterance, so far."""
    try:
        with open(log, errors="replace") as f:
            return f.read().count("SPEECH OUTPUT: '%s'" % phrase)
    except OSError:
        return 0


def run_orca(launcher, demo):
    """Orca itself, its speech read from its debug log (no audio is needed)."""
    need_tools()
    if shutil.which("orca") is None:
        skip("orca is not installed")
    work = tempfile.mkdtemp(prefix="brenvale-orca-")
    session = Session(work)
    orca = launched = other = None
    log = os.path.join(work, "orca.log")
    try:
        session.set_enabled(True)
        folder = copy_demo(demo, launcher, work)
        orca, log = start_orca(work)

        def spoken():
            try:
                with open(log, errors="replace") as f:
                    return speech_in_log(f.read())
            except OSError:
                return []

        def wait_for(text, seconds=30):
            end = time.time() + seconds
            while time.time() < end:
                if text in spoken():
                    return True
                time.sleep(0.1)
            return False

        if not check(wait_for("Screen reader on."), "Orca starts: %s" % spoken()):
            return
        # The pointer rests away from where the window comes up.
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
        before = len(spoken())
        launched = start_launcher(folder)
        wid = window_of(launched.pid)[0]
        table = []
        for what, keys, says in orca_steps(folder):
            if what != "the start, before any key":
                before = len(spoken())
            for k in keys:
                if k == "other":
                    # A program that readers read too (a GTK window with a button),
                    # so that the reader's focus leaves the launcher's window.
                    if other is None:
                        other = subprocess.Popen([sys.executable, "-c", OTHER_PROGRAM],
                                                 stdout=subprocess.DEVNULL,
                                                 stderr=subprocess.DEVNULL)
                    owid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                           "^another program$"], capture_output=True, text=True,
                                          timeout=20).stdout.split()[0]
                    give_focus(owid)
                elif k == "back":
                    give_focus(str(wid))
                elif k == "box":
                    boxes = [w for w in subprocess.run(
                        ["xdotool", "search", "--onlyvisible", "--pid", str(launched.pid)],
                        capture_output=True, text=True).stdout.split() if int(w) != wid]
                    give_focus(boxes[0])
                elif k == "quick":
                    subprocess.run(["xdotool", "key", "--delay", "20", "Tab", "Tab", "Tab",
                                    "Return", "shift+Tab", "shift+Tab", "Return"], check=True)
                else:
                    key(k)
                time.sleep(0.4)
            end = time.time() + 15
            while time.time() < end and not all(s in spoken()[before:] for s in says):
                time.sleep(0.1)
            time.sleep(0.5)  # what follows the last expected phrase, for the record
            heard = [h for h in spoken()[before:]]
            table.append((what, " ".join(keys), heard))
            check(all(s in heard for s in says),
                  "%s: Orca says %s, expected %s" % (what, heard, says))
            if what == "KP_Enter: where am I":
                # Orca's command, not Enter: nothing opened, no box.
                check(launched.poll() is None and len(subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--pid", str(launched.pid)],
                    capture_output=True, text=True).stdout.split()) == 1,
                      "KP_Enter opened nothing")
        print("What Orca said at each step:")
        for what, keys, heard in table:
            print("  %-32s %-28s %s" % (what, keys, heard))
    finally:
        for p in (launched, orca, other):
            if p is not None and p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGKILL) if p is orca else p.kill()
                except ProcessLookupError:
                    pass
                p.wait()
        session.close()
        if failures:
            with open(log + ".out", errors="replace") as f:
                print(f.read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)


def run_orca_later(launcher, demo):
    """Orca started after the menu, with assistive technology off until then
    (Orca turns it on): the launcher is heard, its keys echoed."""
    work = tempfile.mkdtemp(prefix="brenvale-orca-later-")
    session = Session(work)
    orca = launched = None
    try:
        session.set_enabled(False)
        folder = copy_demo(demo, launcher, work)
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
        launched = start_launcher(folder)
        wid = window_of(launched.pid)[0]
        give_focus(str(wid))
        time.sleep(1)
        check(not mapped_bridge_libraries(launched.pid), "Orca later: nothing loaded before it")
        t0 = time.time()
        orca, log = start_orca(work)
        end = t0 + 30
        while time.time() < end and not times_said(log, "Brenvale panel."):
            time.sleep(0.05)
        heard = check(times_said(log, "Brenvale panel."),
                      "Orca started after the menu hears it: %s" % log_phrases(log))
        print("Orca started after the menu: %s (%.1f s after Orca's start)"
              % (log_phrases(log), time.time() - t0))
        if heard:
            key("Tab")
            end = time.time() + 10
            while time.time() < end and not times_said(log, "Read me push button."):
                time.sleep(0.05)
            check(times_said(log, "Read me push button.")
                  and "tab" in [p.strip() for p in log_phrases(log)],
                  "Orca started after the menu: Tab is echoed and heard: %s" % log_phrases(log))
            print("  then Tab: %s" % log_phrases(log)[-3:])
    finally:
        for p in (launched, orca):
            if p is not None and p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGKILL) if p is orca else p.kill()
                except ProcessLookupError:
                    pass
                p.wait()
        session.close()
        shutil.rmtree(work, ignore_errors=True)


def log_phrases(log):
    """What Orca has said so far, one-line utterances only, for a report."""
    try:
        with open(log, errors="replace") as f:
            return re.findall(r"SPEECH OUTPUT: '([^'\n]*)'", f.read())
    except OSError:
        return []


# --- loading ------------------------------------------------------------------

class SilentBus:
    """A socket that takes connections and never says a word: a hung bus."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(path)
        self.sock.listen(16)
        self.address = "unix:path=" + path

    def close(self):
        self.sock.close()


def bus_stand_ins(folder):
    """dbus-launch and dbus-daemon first on PATH, each recording that it ran."""
    os.makedirs(folder)
    record = os.path.join(folder, "ran")
    for tool in ("dbus-launch", "dbus-daemon"):
        path = os.path.join(folder, tool)
        with open(path, "w") as f:
            f.write("#!/bin/sh\necho %s \"$@\" >> '%s'\nexit 1\n" % (tool, record))
        os.chmod(path, 0o755)
    return record


def bus_processes_with(marker):
    """Bus processes that carry `marker` in their environment: started from the launcher."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % pid) as f:
                name = f.read().strip()
            if not name.startswith("dbus-"):
                continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if marker.encode() in f.read().split(b"\0"):
                    found.append("%s %s" % (pid, name))
        except OSError:
            pass
    return found


def run_loading(launcher, demo):
    need_tools()
    r = subprocess.run(["readelf", "-d", launcher], capture_output=True, text=True)
    needed = [l for l in r.stdout.splitlines() if "NEEDED" in l]
    check(needed and not any(lib in l for l in needed for lib in BRIDGE_LIBRARIES),
          "the launcher needs none of the bridge's libraries at link time: %s" % needed)

    work = tempfile.mkdtemp(prefix="brenvale-a11y-")
    session = Session(work)
    try:
        folder = copy_demo(demo, launcher, work)
        silent = SilentBus(os.path.join(work, "silent"))
        record = bus_stand_ins(os.path.join(work, "bin"))
        path = os.path.join(work, "bin") + os.pathsep + os.environ.get("PATH", "")
        no_bus = {"DBUS_SESSION_BUS_ADDRESS": None, "XDG_RUNTIME_DIR": os.path.join(work, "empty")}
        forced = {"GNOME_ACCESSIBILITY": "1"}
        # (what, the launcher's environment, IsEnabled, loaded)
        cases = [
            ("assistive technology off", {}, False, False),
            ("no session bus", no_bus, False, False),
            ("a bus that never answers", {"DBUS_SESSION_BUS_ADDRESS": silent.address}, False, False),
            ("an autolaunch address", {"DBUS_SESSION_BUS_ADDRESS": "autolaunch:"}, True, False),
            ("NO_AT_BRIDGE=1 with it on", {"NO_AT_BRIDGE": "1"}, True, False),
            ("GNOME_ACCESSIBILITY=0 with it on", {"GNOME_ACCESSIBILITY": "0"}, True, False),
            ("assistive technology on", {}, True, True),
            ("GNOME_ACCESSIBILITY=1 with it off", forced, False, True),
            ("GNOME_ACCESSIBILITY=1, no session bus", dict(forced, **no_bus), True, False),
            ("GNOME_ACCESSIBILITY=1, a bus that never answers",
             dict(forced, DBUS_SESSION_BUS_ADDRESS=silent.address), True, False),
            ("GNOME_ACCESSIBILITY=1, an autolaunch address",
             dict(forced, DBUS_SESSION_BUS_ADDRESS="autolaunch:"), True, False),
            ("GNOME_ACCESSIBILITY=1, an autolaunch accessibility bus",
             dict(forced, AT_SPI_BUS_ADDRESS="autolaunch:", **no_bus), True, False),
        ]
        os.makedirs(os.path.join(work, "empty"), mode=0o700)
        for n, (what, env, enabled, loaded) in enumerate(cases):
            session.set_enabled(enabled)
            # The bus launcher also leaves its address on the root window,
            # where the bridge would find it without asking the session bus:
            # taken away, so that each case's session bus is the only way there.
            subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], capture_output=True)
            marker = "BRENVALE_LOADING_CASE=%d.%d" % (os.getpid(), n)
            p = start_launcher(folder, dict(env, PATH=path, BRENVALE_LOADING_CASE=marker.split("=")[1]))
            try:
                wid, *_ = window_of(p.pid)
                if loaded:
                    end = time.time() + 15
                    while time.time() < end and not mapped_bridge_libraries(p.pid):
                        time.sleep(0.05)
                else:
                    # Long enough for the question to be asked and answered
                    # (a hung bus keeps its asker waiting, which must not matter).
                    time.sleep(2)
                libs = mapped_bridge_libraries(p.pid)
                check(bool(libs) == loaded, "%s: bridge libraries mapped: %s" % (what, libs))
                # The menu answers as always: Esc closes it at once.
                subprocess.run(["xdotool", "windowfocus", "--sync", str(wid)], capture_output=True)
                askers = children_of(p.pid)
                t1 = time.time()
                key("Escape")
                try:
                    p.wait(5)
                    check(p.returncode == 0, "%s: exit status %s" % (what, p.returncode))
                    check(time.time() - t1 < 2, "%s: Esc took %.1f s" % (what, time.time() - t1))
                except subprocess.TimeoutExpired:
                    check(False, "%s: Esc closes the menu" % what)
                # An asker still at work when the menu closes goes with it.
                end = time.time() + 2
                while time.time() < end and any(alive(a) for a in askers):
                    time.sleep(0.05)
                check(not any(alive(a) for a in askers), "%s: an asker outlived the menu" % what)
                # No bus is started: neither a stand-in on PATH ran, nor a
                # bus program runs with the launcher's environment.
                ran = open(record).read() if os.path.exists(record) else ""
                check(ran == "", "%s: started %r" % (what, ran))
                started = bus_processes_with(marker)
                check(started == [], "%s: bus processes from the launcher: %s" % (what, started))
                if os.path.exists(record):
                    os.unlink(record)
            finally:
                if p.poll() is None:
                    p.kill()
                    p.wait()
                err = p.stderr.read().decode(errors="replace")
                check("ERROR: AddressSanitizer" not in err and "runtime error" not in err
                      and "LeakSanitizer" not in err,
                      "%s: sanitizer report:\n%s" % (what, err))
        check_ended_by_signal(folder, silent)
        check_turned_on_later(session, folder, path)
        silent.close()
    finally:
        session.close()
        shutil.rmtree(work, ignore_errors=True)


def sockets_of(pid):
    found = set()
    for fd in os.listdir("/proc/%s/fd" % pid):
        try:
            target = os.readlink("/proc/%s/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith("socket:"):
            found.add(target)
    return found


def mapping_file(path):
    """The processes that have `path` mapped (a launcher's file keeps its medium busy)."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/maps" % pid) as f:
                if any(line.rstrip().endswith(" " + path) for line in f):
                    found.append(pid)
        except OSError:
            pass
    return found


def check_ended_by_signal(folder, silent):
    """A launcher ended by SIGTERM while its asker waits on a bus that never
    answers leaves no asker behind, and nothing keeps its file mapped; the
    asker never held the window's X connection."""
    launcher = os.path.join(folder, "brenvale")
    p = start_launcher(folder, {"DBUS_SESSION_BUS_ADDRESS": silent.address})
    try:
        window_of(p.pid)
        end = time.time() + 5
        while time.time() < end and not children_of(p.pid):
            time.sleep(0.05)
        askers = children_of(p.pid)
        if not check(askers, "a bus that never answers: the asker is at work"):
            return
        x_sockets = sockets_of(p.pid)
        for a in askers:
            shared = sockets_of(a) & x_sockets
            check(not shared, "the asker holds none of the launcher's sockets: %s" % shared)
        t0 = time.time()
        p.send_signal(signal.SIGTERM)
        p.wait(5)
        while time.time() < t0 + 2 and (any(alive(a) for a in askers) or mapping_file(launcher)):
            time.sleep(0.02)
        check(not any(alive(a) for a in askers),
              "SIGTERM with a silent bus: the asker outlived the menu")
        check(mapping_file(launcher) == [],
              "SIGTERM with a silent bus: the launcher's file is still mapped by %s"
              % mapping_file(launcher))
        print("ended by SIGTERM with a silent bus: %.0f ms to no asker and no mapping"
              % ((time.time() - t0) * 1000))
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()


def check_turned_on_later(session, folder, path):
    """Assistive technology turned on after the start (a reader started later)
    brings the bridge up, and the menu answers as always meanwhile."""
    session.set_enabled(False)
    p = start_launcher(folder, {"PATH": path})
    try:
        wid, *_ = window_of(p.pid)
        time.sleep(1)
        check(not mapped_bridge_libraries(p.pid), "turned on later: nothing loaded while off")
        t0 = time.time()
        session.set_enabled(True)
        while time.time() < t0 + 10 and not mapped_bridge_libraries(p.pid):
            time.sleep(0.02)
        check(mapped_bridge_libraries(p.pid), "turned on later: the bridge comes up")
        print("turned on after the start: the bridge is up %.0f ms later" % ((time.time() - t0) * 1000))
        check(children_of(p.pid) == [] or not any(alive(c) for c in children_of(p.pid)),
              "turned on later: the asker has done its work")
        # Off again: the bridge stays, the menu answers.
        session.set_enabled(False)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(wid)], capture_output=True)
        key("Escape")
        p.wait(5)
        check(p.returncode == 0, "turned on later: exit status %s" % p.returncode)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "tree":
        run_tree(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "orca":
        run_orca(*sys.argv[2:])
        run_orca_later(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "loading":
        run_loading(*sys.argv[2:])
    elif len(sys.argv) == 2 and sys.argv[1] == "speech-log":
        run_speech_log()
    else:
        print(__doc__)
        return 2
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
