"""Reading a message box's words as a person would copy them: drag the mouse across the text and
take the X primary selection (Qt's message box text is selectable by mouse; its Ctrl+C copy of
the whole box exists only on Windows).

The drag must start on the first character, so the box is photographed and its first line of
text found: the topmost dark pixels right of the box's icon when it shows one (an icon is
coloured and starts as high as the text; the buttons below may carry coloured pictures too)."""

import subprocess

DARK = 100        # luma below which a pixel is ink
COLOURED = 60     # spread between a pixel's channels above which it belongs to an icon
ICON_CORNER = 80  # the icon sits within this many pixels of the box's top-left corner


def _read_ppm(data):
    parts = data.split(maxsplit=4)
    if parts[0] != b"P6":
        raise RuntimeError("ImageMagick did not write a PPM image")
    width, height = int(parts[1]), int(parts[2])
    return width, height, parts[4][:width * height * 3]


def first_character_point(env, window):
    """(x, y) inside `window` just left of its first character, within that line; None while
    the box shows no text yet (it maps before it paints)."""
    shot = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], env=env,
                          capture_output=True, timeout=30)
    if shot.returncode != 0:
        raise RuntimeError(f"cannot photograph the box: {shot.stderr.decode().strip()}")
    width, height, pixels = _read_ppm(shot.stdout)

    def rgb(x, y):
        at = (y * width + x) * 3
        return pixels[at], pixels[at + 1], pixels[at + 2]

    def ink(x, y):
        r, g, b = rgb(x, y)
        return (299 * r + 587 * g + 114 * b) // 1000 < DARK and max(r, g, b) - min(r, g, b) < COLOURED

    def coloured(x, y):
        r, g, b = rgb(x, y)
        return max(r, g, b) - min(r, g, b) >= COLOURED

    # The box's content starts with its text, or with its icon beside it at the same height;
    # the buttons (which carry coloured pictures too) come only below.
    content_top = next((y for y in range(2, height - 2)
                        if any(ink(x, y) or coloured(x, y) for x in range(2, width - 2))), None)
    if content_top is None:
        return None
    corner = range(2, min(ICON_CORNER, width - 2))
    icon_right = -1
    if any(coloured(x, y) for y in range(content_top, content_top + 10) for x in corner):
        icon_right = max(x for y in range(content_top, min(content_top + ICON_CORNER, height))
                         for x in corner if coloured(x, y))
    left = max(icon_right + 2, 2)  # the outer pixels may be the box's frame
    rows = [y for y in range(2, height - 2) if any(ink(x, y) for x in range(left, width - 2))]
    if not rows:
        return None
    top = rows[0]
    band = range(top, min(top + 12, height - 2))
    first = min(x for x in range(left, width - 2) if any(ink(x, y) for y in band))
    return max(first - 1, 0), top + 4
