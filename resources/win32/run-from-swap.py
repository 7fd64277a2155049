#!/usr/bin/env python3
"""Marks a linked exe to be read whole before it runs from removable media or
a network share (IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP, IMAGE_FILE_NET_RUN_FROM_SWAP
in the file header's characteristics): Windows then copies it to the swap
file in one sequential read instead of paging it in from the disc as it runs.
GNU ld has no option for these, so the build sets them on the linked file,
and writes the image checksum again since the header changed.

    run-from-swap.py file.exe
"""
import struct
import sys

FLAGS = 0x0400 | 0x0800


def checksum(data, field):
    """The PE image checksum: the file's 16-bit words summed with carries
    folded in, the 4 bytes at `field` taken as zero, plus the file's length."""
    padded = data[:field] + b"\0\0\0\0" + data[field + 4:] + b"\0" * (len(data) % 2)
    total = 0
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def main(path):
    data = bytearray(open(path, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE image")
    coff = pe + 4
    characteristics = coff + 18
    struct.pack_into("<H", data, characteristics,
                     struct.unpack_from("<H", data, characteristics)[0] | FLAGS)
    field = coff + 20 + 64  # CheckSum, at the same place in PE32 and PE32+
    struct.pack_into("<I", data, field, checksum(bytes(data), field))
    open(path, "wb").write(data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
