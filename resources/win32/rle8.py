#!/usr/bin/env python3
"""Writes an 8-bit BMP again with BI_RLE8 compression: the same pixels and
colour table, a fraction of the bytes inside the exe.

    rle8.py in.bmp out.bmp
"""
import struct
import sys


def encode_row(row):
    out = bytearray()
    i = 0
    while i < len(row):
        j = i
        while j < len(row) and j - i < 255 and row[j] == row[i]:
            j += 1
        out += bytes((j - i, row[i]))  # encoded mode: a count, then the index
        i = j
    return out + b"\x00\x00"  # end of line


def main(src, dst):
    data = open(src, "rb").read()
    off_bits = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if bits != 8 or compression != 0 or header_size < 40:
        sys.exit(f"{src}: not an uncompressed 8-bit BMP")
    stride = (width + 3) // 4 * 4
    rows = [data[off_bits + r * stride: off_bits + r * stride + width] for r in range(abs(height))]
    if height < 0:
        rows.reverse()  # RLE bitmaps are stored bottom-up
    pixels = bytearray().join(encode_row(r) for r in rows) + b"\x00\x01"  # end of bitmap

    head = bytearray(data[14:off_bits])  # info header and colour table, as they were
    struct.pack_into("<i", head, 8, abs(height))
    struct.pack_into("<I", head, 16, 1)  # BI_RLE8
    struct.pack_into("<I", head, 20, len(pixels))
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(head) + len(pixels), 0, 0, 14 + len(head))
    with open(dst, "wb") as f:
        f.write(file_header + head + pixels)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
