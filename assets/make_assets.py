#!/usr/bin/env python3
"""Draws the program's own pointer, drag icon and application icon.

Writes HAND-M.CUR (the hand over push buttons), drag.ico (the pointer while an entry is being
moved in the list) and velloran.png (the application icon) into the given folder. Only the
standard library is used, so the build needs nothing beyond python3.
"""
import struct
import sys
import zlib
from pathlib import Path

# A pointing hand, 32x32: '#' outline, '.' fill, ' ' transparent. Hot spot at the fingertip.
HAND = """
          ##
         #..#
         #..#
         #..#
         #..#
         #..###
         #..#..###
         #..#..#..##
      ## #..#..#..#.#
     #..##........#..#
     #...#...........#
      #..............#
      #..............#
       #.............#
       #............#
        #...........#
        #..........#
         #.........#
         #.........#
         ###########
"""
HAND_HOTSPOT = (11, 1)

# Two stacked sheets with an arrow: shown while an entry of the list is being moved.
DRAG = """
 ###########
 #.........#
 #.........####
 #.........#..#
 #.........#..#
 #.........#..#
 #.........#..#
 #.........#..#
 ###########..#
   #..........#
   ############



       ##
       ##
       ##
     ######
      ####
       ##
"""

OUTLINE = (20, 20, 20, 255)
FILL = (255, 255, 255, 255)
ACCENT = (200, 40, 60, 255)


def raster(art, size=32):
    rows = art.strip("\n").split("\n")
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y, row in enumerate(rows[:size]):
        for x, ch in enumerate(row[:size]):
            if ch == "#":
                pixels[y][x] = OUTLINE
            elif ch == ".":
                pixels[y][x] = FILL
    return pixels


def dib(pixels):
    """A 32-bit BGRA device-independent bitmap with its AND mask, as icon files hold them."""
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    color = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row_bytes = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(pixels):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (mask_row_bytes * 8 - 1 - x)
        mask += bits.to_bytes(mask_row_bytes, "big")
    return header + color + mask


def icon_file(pixels, kind, hotspot=(0, 0)):
    """kind 1 is an icon, kind 2 a cursor (whose directory entry carries the hot spot)."""
    image = dib(pixels)
    size = len(pixels)
    planes, bits = (1, 32) if kind == 1 else hotspot
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, planes, bits, len(image), 6 + 16)
    return struct.pack("<HHH", 0, kind, 1) + entry + image


def png(pixels):
    size = len(pixels)
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def app_icon(size=64):
    """A page with a folded corner over a red band: a document becoming a PDF."""
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    left, right, top, bottom, fold = 12, 52, 6, 58, 12
    for y in range(top, bottom):
        for x in range(left, right):
            in_fold = x >= right - fold and y < top + fold and (x - (right - fold)) > (y - top)
            if in_fold:
                continue
            edge = x in (left, right - 1) or y in (top, bottom - 1) or (
                x >= right - fold and y < top + fold and (x - (right - fold)) == (y - top))
            if edge:
                pixels[y][x] = OUTLINE
            elif 34 <= y < 46:
                pixels[y][x] = ACCENT
            elif y in (14, 20, 26) and left + 5 <= x < right - 16:
                pixels[y][x] = (120, 120, 120, 255)
            else:
                pixels[y][x] = FILL
    return pixels


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    out.mkdir(parents=True, exist_ok=True)
    (out / "HAND-M.CUR").write_bytes(icon_file(raster(HAND), 2, HAND_HOTSPOT))
    (out / "drag.ico").write_bytes(icon_file(raster(DRAG), 1))
    (out / "velloran.png").write_bytes(png(app_icon()))


if __name__ == "__main__":
    main()
