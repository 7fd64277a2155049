#!/usr/bin/env python3
"""Makes the launcher's artwork: the 400 x 350 background picture (8 bits per
pixel with a colour table) and the program icon (16, 24, 32 and 48 pixels,
each at 24 and 32 bits per pixel). Standard library only; the output is
committed, so the build never needs to run this.

    python3 resources/make_artwork.py [output folder]
"""
import math
import os
import struct
import sys

W, H = 400, 350

# The palette of the design; every pixel is a blend along one of these ramps.
PAPER_TOP = (247, 244, 238)
PAPER_BOTTOM = (229, 233, 239)
BAND_TOP = (20, 70, 129)       # the window's own background colour
BAND_BOTTOM = (34, 96, 160)
WHITE = (255, 255, 255)
ENTRY_RED = (239, 49, 56)


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# The wordmark's letters as strokes on a 16-pixel-high grid: (width, polylines).
GLYPHS = {
    'B': (9, [[(0, 0), (0, 16)],
              [(0, 0), (5.5, 0), (8, 2), (8, 5.6), (5.5, 7.8), (0, 7.8)],
              [(0, 7.8), (6, 7.8), (9, 10.2), (9, 13.8), (6.2, 16), (0, 16)]]),
    'R': (9, [[(0, 16), (0, 0), (5.5, 0), (8.5, 2), (8.5, 5.6), (5.8, 7.8), (0, 7.8)],
              [(4.8, 7.8), (9, 16)]]),
    'E': (8, [[(8, 0), (0, 0), (0, 16), (8, 16)], [(0, 7.8), (6.8, 7.8)]]),
    'N': (9, [[(0, 16), (0, 0), (9, 16), (9, 0)]]),
    'V': (10, [[(0, 0), (5, 16), (10, 0)]]),
    'A': (10, [[(0, 16), (5, 0), (10, 16)], [(2.2, 10.6), (7.8, 10.6)]]),
    'L': (8, [[(0, 0), (0, 16), (8, 16)]]),
}
STROKE = 1.1  # half the stroke width, in pixels


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def wordmark():
    """Segments of "BRENVALE" placed on the picture, and their bounding box."""
    text, x, y0, tracking = "BRENVALE", 24.5, 21.5, 5.0
    segments = []
    for ch in text:
        width, lines = GLYPHS[ch]
        for line in lines:
            for a, b in zip(line, line[1:]):
                segments.append(((x + a[0], y0 + a[1]), (x + b[0], y0 + b[1])))
        x += width + tracking
    return segments, (24, 19, int(x - tracking) + 3, 40)


def wave_edge(x, base, amp, phase):
    return base + amp * math.sin(x / W * math.pi * 1.6 + phase)


def coverage(inside, x, y, n=4):
    """Fraction of the pixel at x, y for which inside(px, py) holds."""
    hits = 0
    for sy in range(n):
        for sx in range(n):
            if inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n):
                hits += 1
    return hits / (n * n)


def render_background():
    segments, (mx0, my0, mx1, my1) = wordmark()
    pixels = []
    for y in range(H):
        row = []
        for x in range(W):
            paper = mix(PAPER_TOP, PAPER_BOTTOM, y / (H - 1))
            # A calm band along the top with a slow wave for its lower edge.
            band = coverage(lambda px, py: py < wave_edge(px, 62, 6, 0.4), x, y)
            band_colour = mix(BAND_TOP, BAND_BOTTOM, y / 70)
            colour = mix(paper, band_colour, band)
            # A thin lighter wave under the band, echoing it.
            rib = coverage(lambda px, py: abs(py - wave_edge(px, 72, 6, 0.4)) < 1.0, x, y)
            colour = mix(colour, mix(paper, BAND_BOTTOM, 0.35), rib)
            # A soft wave of the band colour along the bottom edge.
            foot = coverage(lambda px, py: py > wave_edge(px, 332, 5, 2.2), x, y)
            colour = mix(colour, mix(paper, BAND_BOTTOM, 0.22), foot)
            if mx0 <= x <= mx1 and my0 <= y <= my1:
                d = min(segment_distance(x + 0.5, y + 0.5, a, b) for a, b in segments)
                colour = mix(colour, WHITE, STROKE + 0.5 - d)
            # A short red rule under the wordmark ties in the menu's colour.
            if 44 <= y <= 45 and 24 <= x < 64:
                colour = ENTRY_RED
            row.append(tuple(int(round(c)) for c in colour))
        pixels.append(row)
    return pixels


def build_palette(pixels):
    """At most 256 colours: the most common ones, others mapped to the nearest."""
    counts = {}
    for row in pixels:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    # Merge near colours first: 5 bits a channel keeps gradients smooth.
    buckets = {}
    for p, n in counts.items():
        key = (p[0] >> 2, p[1] >> 2, p[2] >> 2)
        b = buckets.setdefault(key, [0, 0, 0, 0])
        for i in range(3):
            b[i] += p[i] * n
        b[3] += n
    means = sorted(((b[3], tuple(int(b[i] / b[3]) for i in range(3))) for b in buckets.values()),
                   reverse=True)
    palette = [c for _, c in means[:256]]
    while len(palette) < 256:
        palette.append((0, 0, 0))
    return palette


def quantize(pixels, palette):
    cache = {}
    out = []
    for row in pixels:
        line = []
        for p in row:
            idx = cache.get(p)
            if idx is None:
                idx = min(range(256), key=lambda i: sum((palette[i][k] - p[k]) ** 2 for k in range(3)))
                cache[p] = idx
            line.append(idx)
        out.append(line)
    return out


def write_bmp8(path, indices, palette):
    stride = (W + 3) & ~3
    image = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up
        image += bytes(indices[y]) + b"\0" * (stride - W)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(image), 3780, 3780, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + table + image)


def icon_rgba(size):
    """A rounded blue tile with three menu lines, the top one in entry red."""
    px = []
    r = size * 0.22
    for y in range(size):
        row = []
        for x in range(size):
            def tile(px_, py_):
                cx = min(max(px_, r), size - r)
                cy = min(max(py_, r), size - r)
                return (px_ - cx) ** 2 + (py_ - cy) ** 2 <= r * r
            a = coverage(tile, x, y)
            colour = mix(BAND_BOTTOM, BAND_TOP, y / max(1, size - 1))
            for i, (frac, line_colour) in enumerate(((0.30, ENTRY_RED), (0.50, WHITE), (0.70, WHITE))):
                length = 0.62 if i == 0 else (0.48 if i == 1 else 0.55)
                def bar(px_, py_, frac=frac, length=length):
                    return (abs(py_ - size * frac) <= max(1.0, size * 0.055) and
                            size * 0.2 <= px_ <= size * (0.2 + length))
                cov = coverage(bar, x, y)
                colour = mix(colour, line_colour, cov)
            row.append(tuple(int(round(c)) for c in colour) + (int(round(a * 255)),))
        px.append(row)
    return px


def icon_entry(size, bpp):
    rgba = icon_rgba(size)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    row_bytes = size * (bpp // 8)
    pad = (-row_bytes) % 4
    for y in range(size - 1, -1, -1):
        for r, g, b, a in rgba[y]:
            if bpp == 32:
                xor += bytes((b, g, r, a))
            elif a >= 128:
                xor += bytes((b, g, r))
            else:
                xor += bytes((0, 0, 0))
        xor += b"\0" * pad
    mask = bytearray()
    mask_row = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(rgba[y]):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return info + xor + mask


def write_ico(path):
    images = [(s, bpp, icon_entry(s, bpp)) for s in (16, 24, 32, 48) for bpp in (24, 32)]
    offset = 6 + 16 * len(images)
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    data = b""
    for size, bpp, blob in images:
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, bpp, len(blob), offset + len(data))
        data += blob
    with open(path, "wb") as f:
        f.write(header + entries + data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    pixels = render_background()
    palette = build_palette(pixels)
    write_bmp8(os.path.join(out, "background.bmp"), quantize(pixels, palette), palette)
    write_ico(os.path.join(out, "brenvale.ico"))


if __name__ == "__main__":
    main()
