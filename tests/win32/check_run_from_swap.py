#!/usr/bin/python3
"""The exes are read whole from removable media and network shares.

  check_run_from_swap.py EXE...

Each EXE, as pefile reads it, must carry both IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP
and IMAGE_FILE_NET_RUN_FROM_SWAP in its file header, keep the flags of an
executable image, and have a right checksum. Exits 1 naming every failure.
"""
import sys

import pefile

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def main(paths):
    for path in paths:
        pe = pefile.PE(path)
        flags = pe.FILE_HEADER.Characteristics
        check(pe.get_warnings() == [], f"{path}: pefile reads it without warnings")
        for name in ("IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP", "IMAGE_FILE_NET_RUN_FROM_SWAP",
                     "IMAGE_FILE_EXECUTABLE_IMAGE"):
            check(flags & pefile.IMAGE_CHARACTERISTICS[name] != 0,
                  f"{path}: {name} is set (characteristics {flags:#06x})")
        check(flags & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"] == 0, f"{path}: not a DLL")
        check(pe.verify_checksum(), f"{path}: the checksum is right")
    if failures:
        print(f"{len(failures)} failed")
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
