#!/usr/bin/env python3
"""Draws Tovalune's icon: the window icon resources/3232.ico (16, 32 and 48 px), and
with --hicolor DIR the desktop icons DIR/{size}x{size}/apps/tovalune.png and
DIR/scalable/apps/tovalune.svg in the layout of the hicolor icon theme.

The picture: a blue rounded tile with a white list of three lines, the first one
longer, standing for the phrase table. Drawn by coverage sampling so the small sizes
stay smooth; written as classic 32-bit DIB entries that every ICO reader accepts.
"""
import struct
import sys
import zlib
from pathlib import Path

BLUE = (0x00, 0x78, 0xD7)
WHITE = (0xFF, 0xFF, 0xFF)
SIZES = (16, 32, 48)
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SAMPLES = 4
CORNER = 0.2
BARS = ((0.22, 0.78, 0.24, 0.36), (0.22, 0.64, 0.44, 0.56), (0.22, 0.70, 0.64, 0.76))


def inside_rounded(x, y, radius):
    """x, y in [0, 1]; a rounded square with the given corner radius."""
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_bars(x, y):
    return any(x0 <= x <= x1 and y0 <= y <= y1 for x0, x1, y0, y1 in BARS)


def render(size):
    pixels = []
    for row in range(size):
        line = []
        for col in range(size):
            tile = bars = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (col + (sx + 0.5) / SAMPLES) / size
                    y = (row + (sy + 0.5) / SAMPLES) / size
                    if inside_rounded(x, y, CORNER):
                        tile += 1
                        if inside_bars(x, y):
                            bars += 1
            total = SAMPLES * SAMPLES
            alpha = round(255 * tile / total)
            mix = bars / tile if tile else 0
            colour = tuple(round(b * (1 - mix) + w * mix) for b, w in zip(BLUE, WHITE))
            line.append((*colour, alpha))
        pixels.append(line)
    return pixels


def dib(size, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    body = bytearray()
    for row in reversed(pixels):  # DIB rows go bottom-up
        for r, g, b, a in row:
            body += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    body += bytes(mask_stride * size)  # alpha carries the shape; the AND mask is clear
    return header + bytes(body)


def png(size, pixels):
    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload
                + struct.pack(">I", zlib.crc32(kind + payload)))

    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in pixels)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    colour = "#%02X%02X%02X" % BLUE
    bars = "".join(
        f'  <rect x="{x0 * 256:g}" y="{y0 * 256:g}" width="{(x1 - x0) * 256:g}" '
        f'height="{(y1 - y0) * 256:g}" fill="#FFFFFF"/>\n'
        for x0, x1, y0, y1 in BARS)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            'viewBox="0 0 256 256">\n'
            f'  <rect width="256" height="256" rx="{CORNER * 256:g}" fill="{colour}"/>\n'
            f"{bars}</svg>\n")


def write_hicolor(root):
    for size in HICOLOR_SIZES:
        folder = Path(root) / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "tovalune.png").write_bytes(png(size, render(size)))
    folder = Path(root) / "scalable" / "apps"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "tovalune.svg").write_text(svg())


def main(out_path):
    images = [dib(size, render(size)) for size in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        data += image
    Path(out_path).write_bytes(data)


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--hicolor":
        write_hicolor(sys.argv[2])
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else "resources/3232.ico")
