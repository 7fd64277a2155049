#!/usr/bin/env python3
"""The Linux launcher and the exe under Wine, side by side on one X server,
show the same text: each description of a table (languages, long words, tabs,
runs of spaces, ampersands, a text that overflows the box) in the same lines,
the same line pitch and the same right edges within a pixel, and the entry
captions (regular and bold) with the same rows and ends. Both are found from
the red pixels of screenshots, as a person would compare them.

    compare_launchers.py LINUX_LAUNCHER EXE WINE_LOADER

Needs DISPLAY (a server with a window manager), xdotool and ImageMagick's
import; the Wine prefix (WINEPREFIX) must hold the faces the Linux launcher
carries, as a Wine with its recommended fonts does (scripts/win32-test.sh
puts them there)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

DESCRIPTIONS = [
    "Installiert Quillmark Studio 4 auf diesem Computer.",
    "Öffnet das Handbuch mit Schritt-für-Schritt-Anleitungen zur Einrichtung.",
    "Ouvre le guide d'installation ; lisez-le avant de commencer.",
    "Donaudampfschifffahrtsgesellschaftskapitän und mehr",
    "Spalte\teins\tzwei und drei",
    "Zwei  Leerzeichen   und    vier Wörter",
    "Tom && Jerry & Co: &Drucken, Papier und Tinte",
    "Ça marche : « déjà » vu, naïve café, 5 €.",
    "A long text that runs past the bottom of the box: one line, two lines, three "
    "lines, four lines, five lines, six lines, seven lines, eight lines and more.",
    "Short.",
]
CAPTIONS = ["Lies mich", "Français & more", "Wäg & Weg", "AVAWAY fly"]
BOX = (192, 82, 153, 129)  # the description box
VERT = (272, 274)  # the vertical connector's columns
ITEMS_PER_RUN = 5
FIRST_ITEM = 3  # the connectors of items 0 to 2 run through the box


def red(p):
    return p[0] > 190 and p[1] < 120 and p[2] < 120


def write_setup(folder, items, title=None):
    lines = []
    for i, (caption, description) in enumerate(items):
        lines.append("[MainMenu%d]" % i)
        if title and i == 0:
            lines.append("Title=" + title)
        lines.append("Caption=" + caption)
        lines.append("Link=nothing.txt")
        if description:
            lines.append("Description=" + description)
        lines.append("")
    with open(os.path.join(folder, "setup.ini"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


class Screen:
    def window(self, timeout=120):
        end = time.time() + timeout
        while time.time() < end:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Brenvale$"],
                               capture_output=True, text=True)
            ids = r.stdout.split()
            if ids:
                g = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[-1]],
                                   capture_output=True, text=True).stdout
                v = dict(l.split("=", 1) for l in g.split())
                if int(v["WIDTH"]) == 400 and int(v["HEIGHT"]) == 350:
                    return int(v["X"]), int(v["Y"])
            time.sleep(0.2)
        raise SystemExit("FAIL: no 400 x 350 window titled Brenvale")

    def capture(self, origin):
        ppm = subprocess.run(["import", "-window", "root", "-crop",
                              "400x350+%d+%d" % origin, "-depth", "8", "ppm:-"],
                             capture_output=True, check=True).stdout
        # P6\n400 350\n255\n then the pixels
        parts = ppm.split(b"\n", 3)
        data = parts[3]
        return [[tuple(data[(y * 400 + x) * 3:(y * 400 + x) * 3 + 3]) for x in range(400)]
                for y in range(350)]

    def settled(self, origin):
        # The same picture twice in a row: the window has painted what it shows.
        last = self.capture(origin)
        for _ in range(40):
            time.sleep(0.25)
            now = self.capture(origin)
            if now == last:
                return now
            last = now
        return last

    def move(self, origin, x, y):
        subprocess.run(["xdotool", "mousemove", str(origin[0] + x), str(origin[1] + y)], check=True)


def description_lines(img):
    """Runs of rows with red text in the box: (top, bottom, right edge)."""
    x0, y0, w, h = BOX
    rows = []
    for y in range(y0, y0 + h):
        xs = [x for x in range(x0, x0 + w) if not VERT[0] <= x < VERT[1] and red(img[y][x])]
        # The horizontal connector: a solid run up to the vertical line.
        if all(red(img[y][x]) for x in range(VERT[0] - 20, VERT[0])):
            xs = [x for x in xs if x >= VERT[0]]
        rows.append((y, max(xs) if xs else None))
    lines, cur = [], None
    for y, right in rows:
        if right is None:
            if cur:
                lines.append(tuple(cur))
                cur = None
            continue
        if cur is None:
            cur = [y, y, right]
        else:
            cur[1], cur[2] = y, max(cur[2], right)
    if cur:
        lines.append(tuple(cur))
    # A run of a row or two just below a line is its descenders' tail (a comma,
    # a cedilla): drawn without grey levels it can stand apart.
    merged = []
    for line in lines:
        if merged and line[1] - line[0] < 2 and line[0] - merged[-1][1] <= 3:
            top, _, right = merged[-1]
            merged[-1] = (top, line[1], max(right, line[2]))
        else:
            merged.append(line)
    return merged


def label_extent(img, top, height):
    """Red ink of the label band: (top row, bottom row, left x, right x)."""
    pts = [(x, y) for y in range(top, min(350, top + height)) for x in range(400) if red(img[y][x])]
    if not pts:
        return None
    return (min(p[1] for p in pts), max(p[1] for p in pts), min(p[0] for p in pts),
            max(p[0] for p in pts))


def run_launcher(argv, folder, moves, env=None):
    """Starts a launcher in `folder`, and for each (x, y) of `moves` moves the
    pointer there and takes the window's picture."""
    screen = Screen()
    proc = subprocess.Popen(argv, cwd=folder, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        origin = screen.window()
        shots = []
        for x, y in moves:
            screen.move(origin, x, y)
            shots.append(screen.settled(origin))
        return shots
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        time.sleep(0.5)


def near(a, b):
    return abs(a - b) <= 1


def main():
    linux, exe, loader = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="brenvale-compare-")
    failures = []
    try:
        lin_dir, win_dir = os.path.join(work, "linux"), os.path.join(work, "windows")
        os.makedirs(lin_dir)
        os.makedirs(win_dir)
        shutil.copy(linux, os.path.join(lin_dir, "brenvale"))
        shutil.copy(exe, os.path.join(win_dir, "brenvale.exe"))

        def both(items, moves, title=None):
            write_setup(lin_dir, items, title)
            write_setup(win_dir, items, title)
            a = run_launcher([os.path.join(lin_dir, "brenvale")], lin_dir, moves)
            b = run_launcher([loader, os.path.join(win_dir, "brenvale.exe")], win_dir, moves)
            return a, b

        print("Descriptions: lines as (top row, bottom row, right edge) of their red pixels")
        todo = list(DESCRIPTIONS)
        while todo:
            batch, todo = todo[:ITEMS_PER_RUN], todo[ITEMS_PER_RUN:]
            items = [("Item %d" % i, "") for i in range(FIRST_ITEM)]
            items += [("Item %d" % (FIRST_ITEM + i), d) for i, d in enumerate(batch)]
            moves = [(90, 120 + 30 * (FIRST_ITEM + i) + 10) for i in range(len(batch))]
            a, b = both(items, moves)
            for d, ia, ib in zip(batch, a, b):
                la, lb = description_lines(ia), description_lines(ib)
                pa = [y[0] - x[0] for x, y in zip(la, la[1:])]
                pb = [y[0] - x[0] for x, y in zip(lb, lb[1:])]
                # Tops and right edges: the bottom row is a descender's, whose
                # faint grey pixels on Linux Wine draws solid at this size.
                same = (len(la) == len(lb) and all(
                    near(x[0], y[0]) and near(x[2], y[2]) for x, y in zip(la, lb)) and
                        all(near(x, y) for x, y in zip(pa, pb)))
                print("%s %r" % ("ok  " if same else "FAIL", d))
                print("     linux:   %d lines %s pitch %s" % (len(la), la, pa))
                print("     windows: %d lines %s pitch %s" % (len(lb), lb, pb))
                if not same:
                    failures.append(d)

        print("Captions: (top row, bottom row, left x, right x) of their red pixels")
        for title in (None, "Bold entries"):
            items = [(c, "") for c in CAPTIONS]
            a, b = both(items, [(20, 335)], title)
            bands = []
            if title is None:
                bands = [(c, 120 + 30 * i, 23) for i, c in enumerate(CAPTIONS)]
                bands.append(("Exit (bold)", 120 + 30 * len(CAPTIONS), 15))
            else:
                bands = [(title + " (title)", 120, 23)]
                bands += [(c + " (bold)", 150 + 24 * i, 15) for i, c in enumerate(CAPTIONS)]
            for name, top, height in bands:
                ea, eb = label_extent(a[0], top, height), label_extent(b[0], top, height)
                same = ea is not None and eb is not None and all(
                    near(x, y) for x, y in zip(ea, eb))
                print("%s %-28s linux %s windows %s" % ("ok  " if same else "FAIL", name, ea, eb))
                if not same:
                    failures.append(name)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FAIL: %d texts differ between the launchers" % len(failures))
        return 1
    print("the launchers show the same lines and captions")
    return 0


if __name__ == "__main__":
    sys.exit(main())
