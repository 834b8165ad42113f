"""Checksums of each benchmark document's stored composite, in the samples a PDF holds.

The composite is decoded by psd-tools (not by the converter), its channel planes
interleaved per pixel, CMYK ink values inverted back (Photoshop stores 255 as no ink,
PDF as full ink). The checksums are cached beside the documents, keyed by each
document's own checksum, so regenerated documents are decoded again.
"""
import hashlib
import json
import os

import numpy as np
from psd_tools import PSDImage

CACHE = 'composite-reference.json'


def pdf_samples_of_composite(path):
    psd = PSDImage.open(path)
    header = psd._record.header
    planes = psd._record.image_data.get_data(header, split=False)
    depth = header.depth
    mode = int(header.color_mode)
    colors = {1: 1, 3: 3, 4: 4}[mode]  # grey, RGB, CMYK
    sample = np.dtype('>u2') if depth == 16 else np.dtype(np.uint8)
    a = np.frombuffer(planes, sample).reshape(header.channels, header.height, header.width)[:colors]
    if mode == 4:
        a = (np.iinfo(sample).max - a).astype(sample)
    return np.ascontiguousarray(np.moveaxis(a, 0, -1)).tobytes()


def file_sha256(path):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 22), b''):
            h.update(block)
    return h.hexdigest()


def reference_checksums(data_dir, paths):
    cache_path = os.path.join(data_dir, CACHE)
    cache = json.load(open(cache_path)) if os.path.exists(cache_path) else {}
    result, changed = {}, False
    for p in paths:
        key = file_sha256(p)
        if key not in cache:
            cache[key] = hashlib.sha256(pdf_samples_of_composite(p)).hexdigest()
            changed = True
        result[p] = cache[key]
    if changed:
        json.dump(cache, open(cache_path, 'w'), indent=1)
    return result
