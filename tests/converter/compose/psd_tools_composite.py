#!/usr/bin/python3
"""Independent reference for pages painted from layers, built on psd-tools only.

    psd_tools_composite.py DOC OUT.ppm

Renders DOC's layers with psd-tools (PSDImage.composite()), blends the result over white and
writes it as a binary 8-bit PPM.
"""
import sys
import warnings

import numpy as np
from psd_tools import PSDImage


def main():
    warnings.filterwarnings('ignore')
    doc, out = sys.argv[1], sys.argv[2]
    image = PSDImage.open(doc).composite().convert('RGBA')
    rgba = np.asarray(image).astype(np.float64)
    alpha = rgba[..., 3:4] / 255.0
    rgb = np.rint(rgba[..., :3] * alpha + 255.0 * (1.0 - alpha)).astype(np.uint8)
    with open(out, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (rgb.shape[1], rgb.shape[0]))
        f.write(rgb.tobytes())


if __name__ == '__main__':
    main()
