#!/usr/bin/env python3
"""Draws the page's icons from the tool's icon (resources/make_images.py).

    make_icons.py OUTDIR

Writes trax-icon-192.png and trax-icon-512.png: the tool icon's glyph in the
page's ink, on its ground, each pixel of the 32 x 32 icon a square.
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources"))
import make_images  # noqa: E402

INK = (0x1D, 0x35, 0x57)
GROUND = (0xF3, 0xF1, 0xEA)


def icon_rows(size):
    scale = size // make_images.SIZE
    glyph = make_images.icon_pixels(INK)
    rows = []
    for y in range(size):
        source = glyph[y // scale]
        row = bytearray()
        for x in range(size):
            pixel = source[(x // scale) * 4:(x // scale) * 4 + 4]
            row += (pixel[:3] if pixel[3] else bytes(GROUND)) + b"\xff"
        rows.append(bytes(row))
    return rows


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for size in (192, 512):
        make_images.write(argv[1], f"trax-icon-{size}.png", make_images.png_file(size, size, icon_rows(size)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
