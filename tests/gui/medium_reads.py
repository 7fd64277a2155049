#!/usr/bin/python3
"""How the launcher's start reads its own file from a medium.

  medium_reads.py PROBE LAUNCHER STRIP SOURCE_DIR

The demo folder with LAUNCHER in it, stripped as it ships, served through scripts/lib/medium-view.py
(at no cost a read, but every read logged, each sent and answered before the next, so that the
count does not depend on the machine's load) and mounted afresh for each case;
PROBE (benchmarks/startup_probe.cpp) starts it and waits for its window. For
each way of starting it, the launcher's file must come from the medium whole,
each page once, in no more separate reads (reads that do not follow the one
before, each a seek on a disc) than the case allows:
  - started directly: 2. The file is laid out with its writable data right
    after the headers (cmake/DataFirst.cmake), so the kernel's read of the
    headers, the dynamic loader's of the data and the program's of the rest
    follow one another; the second allows for a kernel whose first read of
    the headers stops short of where the loader's begins;
  - by autorun.sh: 1 (the script reads it through first).
And the file itself has its writable data ahead of its code. A copy with
2 GiB appended (a sparse tail) starts reading its loaded segments and no more than
the brand reader's look at the file's end.
Prints SKIPPED without an X display or a FUSE device. Exits 1 naming every
failure.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

PAGE = 4096
CASES = [
    # (what, file started, runner, separate reads of the launcher at most)
    ("started directly", "brenvale", [], 2),
    ("started by autorun.sh", "autorun.sh", ["sh"], 1),
]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def launcher_reads(log):
    """(offset, size, seek) of each read of /brenvale, in order."""
    out = []
    with open(log) as f:
        for line in f:
            path, offset, size, seek, _ = line.split()
            if path == "/brenvale":
                out.append((int(offset), int(size), seek == "1"))
    return out


def loads(path):
    """(file offset, file size, flags) of each PT_LOAD of a 64-bit ELF file."""
    data = open(path, "rb").read()
    phoff, = struct.unpack_from("<Q", data, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", data, 0x36)
    out = []
    for i in range(phnum):
        kind, flags, offset, _, _, filesz = struct.unpack_from("<IIQQQQ", data, phoff + i * phentsize)
        if kind == 1:
            out.append((offset, filesz, flags))
    return out


def start_once(view, probe, folder, mount, log, started, runner):
    open(log, "w").close()
    server = subprocess.Popen(["/usr/bin/python3", view, folder, mount, "100000", "0", log, "sync"])
    try:
        for _ in range(200):
            if os.path.ismount(mount):
                break
            time.sleep(0.05)
        if not os.path.ismount(mount):
            return None
        shown = subprocess.run([probe, "Brenvale", *runner, os.path.join(mount, started)],
                               capture_output=True, text=True, timeout=60)
        return shown.returncode == 0
    finally:
        subprocess.run(["fusermount", "-u", mount], capture_output=True)
        server.wait(timeout=30)


def main(probe, launcher, strip, source):
    if not os.environ.get("DISPLAY"):
        print("SKIPPED: no X display")
        return 0
    if not os.access("/dev/fuse", os.R_OK | os.W_OK) or shutil.which("fusermount") is None:
        print("SKIPPED: no FUSE device here to serve a medium")
        return 0
    view = os.path.join(source, "scripts", "lib", "medium-view.py")
    with tempfile.TemporaryDirectory() as tmp:
        folder, mount, log = (os.path.join(tmp, n) for n in ("medium", "mnt", "reads.log"))
        shutil.copytree(os.path.join(source, "examples", "demo"), folder)
        shipped = os.path.join(folder, "brenvale")
        subprocess.run([strip, "-o", shipped, launcher], check=True)
        os.mkdir(mount)
        size = os.path.getsize(shipped)
        segments = loads(shipped)
        data = [o for o, n, f in segments if f & 2 and n > 0]  # PF_W, with bytes in the file
        code = [o for o, _, f in segments if f & 1]  # PF_X
        check(data and code and max(data) < min(code),
              f"the writable data ({data}) lies ahead of the code ({code}) in the file")
        for what, started, runner, most in CASES:
            shown = start_once(view, probe, folder, mount, log, started, runner)
            check(shown is not None, f"{what}: the view mounts")
            check(bool(shown), f"{what}: the window shows")
            reads = launcher_reads(log)
            pages = [p for offset, size_, _ in reads
                     for p in range(offset // PAGE, (offset + size_ + PAGE - 1) // PAGE)]
            check(len(pages) == len(set(pages)), f"{what}: no page of the launcher read twice")
            check(sum(s for _, s, _ in reads) == size,
                  f"{what}: the launcher read whole ({sum(s for _, s, _ in reads)} of {size} bytes)")
            seeks = [offset for offset, _, seek in reads if seek]
            check(len(seeks) <= most,
                  f"{what}: at most {most} separate reads of the launcher (at {seeks})")
        # 2 GiB after the launcher: not its own bytes, so not read at the start.
        shutil.rmtree(folder)
        shutil.copytree(os.path.join(source, "examples", "demo"), folder)
        subprocess.run([strip, "-o", shipped, launcher], check=True)
        appended = 2 << 30
        with open(shipped, "r+b") as f:
            f.truncate(size + appended)
        shown = start_once(view, probe, folder, mount, log, "brenvale", [])
        check(bool(shown), "with 2 GiB appended: the window shows")
        reads = launcher_reads(log)
        loaded = max(o + n for o, n, _ in segments)
        own = sum(min(offset + n, size) - offset for offset, n, _ in reads if offset < size)
        past = sum(n for offset, n, _ in reads) - own
        check(own >= loaded,
              f"with 2 GiB appended: the loaded segments read whole ({own} of {loaded} bytes)")
        check(past <= 128 * 1024,
              f"with 2 GiB appended: at most the brand reader's look at the end read past them ({past} bytes)")
    if failures:
        print(f"{len(failures)} failed")
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
