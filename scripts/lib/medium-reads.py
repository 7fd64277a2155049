#!/usr/bin/python3
# Sums up the reads that scripts/lib/medium-view.py logged for one start.
#
#   medium-reads.py LOG              prints "BYTES READS REREAD_BYTES MEDIUM_MS"
#   medium-reads.py LOG FILE NAME    lists each read in order; those of /NAME
#                                    with the sections of the ELF file FILE
#                                    that they cover
#
# READS counts the separate reads, those that cost a seek; REREAD_BYTES the
# bytes of pages that came from the medium more than once; MEDIUM_MS the time
# the medium itself took for them all.
import subprocess
import sys

PAGE = 4096


def reads(log):
    with open(log) as f:
        for line in f:
            path, offset, size, seek, cost = line.split()
            yield path, int(offset), int(size), seek == "1", float(cost)


def sections(elf):
    out = subprocess.run(["readelf", "-SW", elf], capture_output=True, text=True,
                         check=True).stdout
    found = []
    for line in out.splitlines():
        line = line.replace("[ ", "[")
        parts = line.split()
        if len(parts) > 6 and parts[0].startswith("[") and parts[0][1:-1].isdigit():
            name, offset, size, kind = parts[1], int(parts[4], 16), int(parts[5], 16), parts[2]
            if size and kind != "NOBITS":
                found.append((offset, offset + size, name))
    return found


def main():
    log = sys.argv[1]
    if len(sys.argv) == 2:
        total = seeks = reread = 0
        busy = 0.0
        seen = {}
        for path, offset, size, seek, cost in reads(log):
            total += size
            busy += cost
            seeks += seek
            pages = seen.setdefault(path, set())
            for page in range(offset // PAGE, (offset + size + PAGE - 1) // PAGE):
                if page in pages:
                    reread += PAGE
                pages.add(page)
        print(total, seeks, reread, f"{busy * 1e3:.1f}")
        return
    elf, name = sys.argv[2], "/" + sys.argv[3]
    table = sections(elf)
    for path, offset, size, seek, _ in reads(log):
        where = ""
        if path == name:
            covered = [n for start, end, n in table if start < offset + size and end > offset]
            where = " ".join(covered) if covered else "(headers or between sections)"
        print(f"{'seek' if seek else '    '} {path} {offset:>9,} +{size:>8,}  {where}")


if __name__ == "__main__":
    main()
