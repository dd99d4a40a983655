#!/usr/bin/env python3
"""Draws the program's icon, a page of text with an arrow turning it into
another, at the sizes Explorer shows, and writes it as an .ico file:
    make-icon.py src/run/henkan.ico [preview.png]
The icon is checked in; run this again only to change it."""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)


def pixel(x, y):
    """RGBA of the point (x, y) in a unit square, y pointing down."""
    # The page: white, with a grey border and a folded corner.
    in_page = 0.16 <= x <= 0.74 and 0.08 <= y <= 0.92 and not (x > 0.58 and y < 0.08 + (x - 0.58))
    border = in_page and (x < 0.20 or x > 0.70 or y < 0.12 or y > 0.88 or (x > 0.54 and y < 0.12 + (x - 0.58) + 0.06))
    fold = 0.58 <= x <= 0.74 and 0.08 <= y <= 0.24 and y >= 0.08 + (x - 0.58)
    # Lines of text on it.
    line = in_page and 0.26 <= x <= 0.62 and any(abs(y - row) < 0.025 for row in (0.34, 0.46, 0.58, 0.70))
    # The arrow: an orange bar and head at the lower right.
    bar = 0.46 <= x <= 0.78 and 0.72 <= y <= 0.84
    head = x >= 0.74 and abs(y - 0.78) <= 0.96 - x and x <= 0.96
    if bar or head:
        return (232, 120, 30, 255)
    if fold:
        return (200, 205, 215, 255)
    if border:
        return (90, 100, 120, 255)
    if line:
        return (40, 90, 170, 255)
    if in_page:
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


def image(size):
    """A 32-bit image as an .ico holds it: a BMP header of twice the
    height, the rows bottom up in BGRA, then the AND mask."""
    samples = 4
    rows = []
    for row in range(size - 1, -1, -1):
        out = bytearray()
        for col in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    r, g, b, a = pixel((col + (sx + 0.5) / samples) / size, (row + (sy + 0.5) / samples) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (samples * samples)
            rgb = [int(c / acc[3]) if acc[3] else 0 for c in acc[:3]]
            out += bytes((rgb[2], rgb[1], rgb[0], int(alpha)))
        rows.append(bytes(out))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    mask_row = ((size + 31) // 32) * 4
    return header + b"".join(rows) + bytes(mask_row * size)


def rgba_rows(size):
    """The image top down in RGBA, for PNG."""
    bmp = image(size)[40:40 + size * size * 4]
    rows = [bmp[i * size * 4:(i + 1) * size * 4] for i in range(size)][::-1]
    return [bytes(b for px in range(size) for b in (r[px * 4 + 2], r[px * 4 + 1], r[px * 4], r[px * 4 + 3]))
            for r in rows]


def png(size):
    """The largest size as PNG, as Windows takes it since Vista: a tenth of
    the bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rgba_rows(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    images = [png(size) if size >= 256 else image(size) for size in SIZES]
    if len(sys.argv) > 2:
        open(sys.argv[2], "wb").write(png(256))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    open(sys.argv[1], "wb").write(out)


main()
