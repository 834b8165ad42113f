#!/usr/bin/env python3
"""Makes the example documents of the Samples folder.

Five small but complete Photoshop documents, each with a real composite image (the version-info
resource says so) and a resolution resource:

  poster-rgb-layers.psd        8-bit RGB poster, 150 dpi, four layers (one half transparent)
  print-page-cmyk-300dpi.psd   8-bit CMYK print page, A6 at 300 dpi
  photo-rgb-16bit.psd          16-bit RGB landscape photo, 240 dpi
  scan-grayscale.psd           8-bit grayscale page scan, 200 dpi
  logo-transparent.psd         8-bit RGB logo on a transparent canvas, two layers, no background

Everything is drawn here from rectangles, circles and a tiny bitmap font, so that the files are
our own and stay small (run-length compression loves flat areas). Only the standard library is
used, so the build needs nothing beyond python3.

Usage: make_samples.py OUTPUT_FOLDER
"""
import math
import re
import struct
import sys
from pathlib import Path

# ---------------------------------------------------------------------------------------------
# PackBits, as the PSD format compresses rows: runs of 3+ equal bytes become repeat packets,
# everything else literal packets of at most 128 bytes.
_RUN = re.compile(rb"(.)\1{2,}", re.S)


def packbits(row: bytes) -> bytes:
    out = bytearray()

    def literal(chunk):
        for i in range(0, len(chunk), 128):
            piece = chunk[i:i + 128]
            out.append(len(piece) - 1)
            out.extend(piece)

    def repeat(value, count):
        while count > 0:
            n = min(count, 128)
            if n == 1:
                out.extend((0, value))
            else:
                out.extend(((257 - n) & 0xFF, value))
            count -= n

    start = 0
    for match in _RUN.finditer(row):
        literal(row[start:match.start()])
        repeat(row[match.start()], match.end() - match.start())
        start = match.end()
    literal(row[start:])
    return bytes(out)


def rle_channels(planes):
    """Compressed image data of several planes (each a list of row bytes): the row byte counts of
    every plane first, then the packed rows, as the composite section and layer channels store them."""
    packed = [[packbits(bytes(r)) for r in plane] for plane in planes]
    counts = b"".join(struct.pack(">H", len(p)) for plane in packed for p in plane)
    return counts + b"".join(p for plane in packed for p in plane)


# ---------------------------------------------------------------------------------------------
# Drawing on planes: a plane is a list of bytearrays, one per row.
def plane(width, height, value=0):
    return [bytearray([value]) * width for _ in range(height)]


def fill_rect(pl, x0, y0, x1, y1, value):
    height, width = len(pl), len(pl[0])
    x0, x1 = max(0, x0), min(width, x1)
    for y in range(max(0, y0), min(height, y1)):
        if x1 > x0:
            pl[y][x0:x1] = bytes([value]) * (x1 - x0)


def fill_circle(pl, cx, cy, r, value):
    for y in range(max(0, cy - r), min(len(pl), cy + r + 1)):
        half = int(math.sqrt(max(0, r * r - (y - cy) ** 2)))
        fill_rect(pl, cx - half, y, cx + half + 1, y + 1, value)


def fill_ring(pl, cx, cy, outer, inner, value):
    for y in range(max(0, cy - outer), min(len(pl), cy + outer + 1)):
        dy = (y - cy) ** 2
        ho = int(math.sqrt(max(0, outer * outer - dy)))
        if dy < inner * inner:
            hi = int(math.sqrt(inner * inner - dy))
            fill_rect(pl, cx - ho, y, cx - hi, y + 1, value)
            fill_rect(pl, cx + hi + 1, y, cx + ho + 1, y + 1, value)
        else:
            fill_rect(pl, cx - ho, y, cx + ho + 1, y + 1, value)


# A 5x7 font for the few capitals and digits the samples write.
FONT = {
    "A": ".###.#...##...#######...##...##...#", "C": ".#####....#....#....#....#.....####",
    "D": "####.#...##...##...##...##...#####.", "E": "######....#....####.#....#....#####",
    "G": ".#####....#....#..###...##...#.###.", "I": "#####..#....#....#....#....#..#####",
    "K": "#...##..#.#.#..##...#.#..#..#.#...#", "L": "#....#....#....#....#....#....#####",
    "M": "#...###.###.#.##...##...##...##...#", "N": "#...###..##.#.##..###...##...##...#",
    "O": ".###.#...##...##...##...##...#.###.", "P": "####.#...##...#####.#....#....#....",
    "R": "####.#...##...#####.#.#..#..#.#...#", "S": ".#####....#.....###.....#....#####.",
    "T": "#####..#....#....#....#....#....#..", "V": "#...##...##...##...##...#.#.#...#..",
    "Y": "#...##...#.#.#...#....#....#....#..", "0": ".###.#...##..###.#.###..##...#.###.",
    "3": "####.....#....#.###.....#....#####.", "6": ".###.#....#....####.#...##...#.###.",
    "1": "..#...##....#....#....#....#...###.",
    " ": "." * 35,
}


def draw_text(pl, x, y, text, scale, value):
    for ch in text:
        glyph = FONT[ch]
        for gy in range(7):
            for gx in range(5):
                if glyph[gy * 5 + gx] == "#":
                    fill_rect(pl, x + gx * scale, y + gy * scale, x + (gx + 1) * scale,
                              y + (gy + 1) * scale, value)
        x += 6 * scale
    return x


def text_width(text, scale):
    return len(text) * 6 * scale - scale


# ---------------------------------------------------------------------------------------------
# The document writer.
def resource(rid, data):
    data = bytes(data)
    pad = b"\0" if len(data) % 2 else b""
    return b"8BIM" + struct.pack(">H", rid) + b"\0\0" + struct.pack(">I", len(data)) + data + pad


def unicode_string(text):
    return struct.pack(">I", len(text)) + text.encode("utf-16-be")


def resources(dpi, extra_alpha_ids=None):
    fixed = int(dpi * 65536)
    blocks = resource(0x03ED, struct.pack(">IHHIHH", fixed, 1, 1, fixed, 1, 1))
    # Version info: the composite below is the real merged image, not a placeholder.
    blocks += resource(0x0421, struct.pack(">IB", 1, 1) + unicode_string("Velloran samples")
                       + unicode_string("Velloran samples") + struct.pack(">I", 1))
    if extra_alpha_ids:
        blocks += resource(0x041D, b"".join(struct.pack(">I", i) for i in extra_alpha_ids))
    return struct.pack(">I", len(blocks)) + blocks


class Layer:
    """A layer covering the whole canvas: colour planes, an alpha plane, a name, an opacity."""

    def __init__(self, name, colour, alpha, opacity=255):
        self.name, self.colour, self.alpha, self.opacity = name, colour, alpha, opacity


def pascal_name(name, align):
    raw = name.encode("ascii")[:255]
    data = bytes([len(raw)]) + raw
    return data + b"\0" * (-len(data) % align)


def layer_section(layers, width, height, merged_alpha):
    records, channel_data = b"", b""
    for layer in layers:
        planes = [(-1, layer.alpha)] + list(enumerate(layer.colour))
        blobs = [struct.pack(">H", 1) + rle_channels([p]) for _, p in planes]
        records += struct.pack(">iiiiH", 0, 0, height, width, len(planes))
        records += b"".join(struct.pack(">hI", cid, len(blob)) for (cid, _), blob in zip(planes, blobs))
        luni = unicode_string(layer.name)
        luni += b"\0" * (-len(luni) % 4)
        extra = (struct.pack(">I", 0) + struct.pack(">I", 0) + pascal_name(layer.name, 4)
                 + b"8BIMluni" + struct.pack(">I", len(luni)) + luni)
        records += b"8BIMnorm" + bytes([layer.opacity, 0, 0, 0]) + struct.pack(">I", len(extra)) + extra
        channel_data += b"".join(blobs)
    # A negative count says that the first extra channel of the composite is its transparency.
    count = -len(layers) if merged_alpha else len(layers)
    info = struct.pack(">h", count) + records + channel_data
    info += b"\0" * (len(info) % 2)
    body = struct.pack(">I", len(info)) + info + struct.pack(">I", 0)
    return struct.pack(">I", len(body)) + body


def write_psd(path, mode, depth, width, height, dpi, composite, layers=(), merged_alpha=False,
              compression=1):
    """`composite`: the merged image's planes (colour, then alpha when `merged_alpha`); for depth
    16 each row holds big-endian 16-bit samples."""
    channels = len(composite)
    out = b"8BPS" + struct.pack(">H", 1) + b"\0" * 6
    out += struct.pack(">HIIHH", channels, height, width, depth, mode)
    out += struct.pack(">I", 0)  # no colour-mode data
    out += resources(dpi, [0] if merged_alpha else None)
    out += layer_section(layers, width, height, merged_alpha) if layers else struct.pack(">I", 0)
    if compression == 1:
        out += struct.pack(">H", 1) + rle_channels(composite)
    else:
        out += struct.pack(">H", 0) + b"".join(bytes(r) for pl in composite for r in pl)
    Path(path).write_bytes(out)


def over(base, layer):
    """Composites `layer` over the opaque planes `base` in place (normal blending, 8-bit)."""
    width = len(base[0][0])
    for y in range(len(base[0])):
        alpha_row = layer.alpha[y]
        if not any(alpha_row):
            continue
        for x in range(width):
            a = alpha_row[x] * layer.opacity // 255
            if a == 0:
                continue
            for c in range(len(base)):
                if a == 255:
                    base[c][y][x] = layer.colour[c][y][x]
                else:
                    base[c][y][x] = (layer.colour[c][y][x] * a + base[c][y][x] * (255 - a) + 127) // 255


# ---------------------------------------------------------------------------------------------
# The documents.
def poster(path):
    w, h = 480, 640
    # Background: a dusk sky, one colour per row band (bands keep it small and look printed).
    bg = [plane(w, h) for _ in range(3)]
    for y in range(h):
        t = (y // 8 * 8) / h
        rgb = (int(30 + 200 * t), int(40 + 80 * t), int(110 - 40 * t))
        for c in range(3):
            bg[c][y][:] = bytes([rgb[c]]) * w
    background = Layer("Background", bg, plane(w, h, 255))

    sun_c = [plane(w, h) for _ in range(3)]
    sun_a = plane(w, h)
    for c, v in enumerate((255, 196, 60)):
        fill_circle(sun_c[c], 240, 360, 120, v)
    fill_circle(sun_a, 240, 360, 120, 255)
    sun = Layer("Sun", sun_c, sun_a)

    hills_c = [plane(w, h) for _ in range(3)]
    hills_a = plane(w, h)
    for x in range(0, w, 4):
        top = int(470 + 30 * math.sin(x / 45.0) + 15 * math.sin(x / 13.0))
        for c, v in enumerate((24, 60, 48)):
            fill_rect(hills_c[c], x, top, x + 4, h, v)
        fill_rect(hills_a, x, top, x + 4, h, 255)
    hills = Layer("Hills", hills_c, hills_a)

    title_c = [plane(w, h) for _ in range(3)]
    title_a = plane(w, h)
    for text, y, scale in (("VELLORAN", 60, 8), ("SAMPLE POSTER", 150, 4)):
        x = (w - text_width(text, scale)) // 2
        for c in range(3):
            draw_text(title_c[c], x, y, text, scale, 250)
        draw_text(title_a, x, y, text, scale, 255)
    fill_rect(title_a, 40, 190, 440, 196, 255)
    for c in range(3):
        fill_rect(title_c[c], 40, 190, 440, 196, 250)
    title = Layer("Title", title_c, title_a, opacity=230)

    layers = [background, sun, hills, title]
    composite = [[bytearray(r) for r in pl] for pl in bg]
    for layer in layers[1:]:
        over(composite, layer)
    write_psd(path, 3, 8, w, h, 150, composite, layers)


def print_page(path):
    # A6 portrait at 300 dpi. CMYK planes store ink as 255 - coverage, as Photoshop does.
    w, h = 1240, 1748
    ink = {c: plane(w, h, 255) for c in "CMYK"}

    def paint(x0, y0, x1, y1, cmyk):
        for c, v in zip("CMYK", cmyk):
            fill_rect(ink[c], x0, y0, x1, y1, 255 - v)

    paint(0, 0, w, 300, (200, 120, 0, 20))          # header band in a deep blue
    for c in "CMYK":
        draw_text(ink[c], 90, 95, "PRINT PAGE", 12, 255)  # paper white: no ink at all
    paint(90, 340, 1150, 352, (0, 0, 0, 255))        # rule
    for row in range(12):                            # body text as lines of word blocks
        y = 420 + row * 56
        x = 90
        seed = row * 7 + 3
        while x < 1100:
            word = 40 + (seed * 37) % 120
            seed += 5
            paint(x, y, min(x + word, 1150), y + 26, (0, 0, 0, 230))
            x += word + 22
    paint(90, 1140, 1150, 1620, (10, 70, 90, 0))     # a warm picture box
    paint(140, 1190, 600, 1570, (70, 0, 100, 10))
    fill_circle(ink["M"], 870, 1380, 160, 255 - 200)
    fill_circle(ink["Y"], 870, 1380, 160, 255 - 180)
    paint(0, 1690, w, 1748, (0, 0, 0, 100))          # footer bar
    for c, v in zip("CMYK", (0, 0, 0, 255)):
        draw_text(ink[c], 90, 1640, "CMYK 300 DPI", 5, 255 - v)
    write_psd(path, 4, 8, w, h, 300, [ink[c] for c in "CMYK"])


def photo16(path):
    # A landscape at sunset with smooth 16-bit gradients (no banding at this depth).
    w, h = 360, 240
    planes = [[bytearray(w * 2) for _ in range(h)] for _ in range(3)]
    for y in range(h):
        ridge = [int(150 + 20 * math.sin(x / 30.0) + 8 * math.sin(x / 7.0)) for x in range(w)]
        rows = [planes[c][y] for c in range(3)]
        for x in range(w):
            if y < ridge[x]:
                t = y / 150.0
                d = math.hypot(x - 250, y - 120) / 200.0
                glow = max(0.0, 1.0 - d) ** 2
                r = 0.25 + 0.6 * t + 0.4 * glow
                g = 0.35 + 0.35 * t + 0.3 * glow
                b = 0.75 - 0.35 * t + 0.1 * glow
            else:
                t = (y - ridge[x]) / 90.0
                r, g, b = 0.10 + 0.05 * t, 0.22 + 0.10 * t, 0.12 + 0.04 * t
            for row, v in zip(rows, (r, g, b)):
                struct.pack_into(">H", row, x * 2, int(min(1.0, max(0.0, v)) * 65535))
    write_psd(path, 3, 16, w, h, 240, planes, compression=0)


def scan(path):
    # A letter page scanned at 200 dpi: off-white paper, darker edges, lines of dark words.
    w, h = 1000, 1300
    g = plane(w, h, 238)
    fill_rect(g, 0, 0, 24, h, 200)
    fill_rect(g, w - 18, 0, w, h, 205)
    draw_text(g, 80, 80, "SCAN 1", 8, 40)
    for row in range(24):
        y = 220 + row * 42
        x = 80
        seed = row * 11 + 1
        while x < 900:
            word = 30 + (seed * 53) % 90
            seed += 3
            fill_rect(g, x, y, min(x + word, 920), y + 18, 50 + (seed % 4) * 10)
            x += word + 16
    fill_rect(g, 600, 1200, 900, 1204, 60)  # a signature line
    write_psd(path, 1, 8, w, h, 200, [g])


def logo(path):
    # A ring and a dot on a transparent canvas: no background layer, merged transparency.
    w, h = 512, 512
    ring_c = [plane(w, h, v) for v in (20, 90, 180)]
    ring_a = plane(w, h)
    fill_ring(ring_a, 256, 256, 220, 170, 255)
    dot_c = [plane(w, h, v) for v in (240, 120, 30)]
    dot_a = plane(w, h)
    fill_circle(dot_a, 256, 256, 110, 255)
    layers = [Layer("Ring", ring_c, ring_a), Layer("Dot", dot_c, dot_a, opacity=204)]

    # The merged colour is stored blended over white, as Photoshop stores it: a reader divides
    # the white back out with the merged transparency.
    colour = [plane(w, h, 255) for _ in range(3)]
    alpha = plane(w, h)
    for y in range(h):
        for x in range(w):
            ra = ring_a[y][x]
            da = dot_a[y][x] * 204 // 255
            if ra == 0 and da == 0:
                continue
            out_a = da + ra * (255 - da) // 255
            alpha[y][x] = out_a
            for c in range(3):
                num = dot_c[c][y][x] * da + ring_c[c][y][x] * ra * (255 - da) // 255
                straight = (num + out_a // 2) // out_a
                colour[c][y][x] = (straight * out_a + 255 * (255 - out_a) + 127) // 255
    write_psd(path, 3, 8, w, h, 72, colour + [alpha], layers, merged_alpha=True)


SAMPLES = {
    "poster-rgb-layers.psd": poster,
    "print-page-cmyk-300dpi.psd": print_page,
    "photo-rgb-16bit.psd": photo16,
    "scan-grayscale.psd": scan,
    "logo-transparent.psd": logo,
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_samples.py OUTPUT_FOLDER")
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, make in SAMPLES.items():
        target = folder / name
        temporary = folder.parent / ("." + name + ".part")  # outside: never taken for a sample
        make(temporary)
        temporary.replace(target)  # a half-made sample never stands under its real name


if __name__ == "__main__":
    main()
