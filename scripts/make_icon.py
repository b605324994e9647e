#!/usr/bin/env python3
"""Draws Tovalune's window icon and writes resources/3232.ico (16, 32 and 48 px).

The picture: a blue rounded tile with a white list of three lines, the first one
longer, standing for the phrase table. Drawn by coverage sampling so the small sizes
stay smooth; written as classic 32-bit DIB entries that every ICO reader accepts.
"""
import struct
import sys
from pathlib import Path

BLUE = (0x00, 0x78, 0xD7)
WHITE = (0xFF, 0xFF, 0xFF)
SIZES = (16, 32, 48)
SAMPLES = 4


def inside_rounded(x, y, radius):
    """x, y in [0, 1]; a rounded square with the given corner radius."""
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_bars(x, y):
    bars = ((0.22, 0.78, 0.24, 0.36), (0.22, 0.64, 0.44, 0.56), (0.22, 0.70, 0.64, 0.76))
    return any(x0 <= x <= x1 and y0 <= y <= y1 for x0, x1, y0, y1 in bars)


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
                    if inside_rounded(x, y, 0.2):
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
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/3232.ico")
