"""Reads back the page image of a one-image PDF as the samples it stores.

Enough PDF for the converter's own output and ImageMagick's: finds the image the page
draws as /Im0, inflates its FlateDecode stream and undoes the PNG predictor rows. Used by
the benchmark to check every run's output against the stored composite, so it must not
trust the writer: it reads the Length, the filters and the predictor from the file itself.
"""
import re
import zlib

import numpy as np


class PdfImage:
    def __init__(self, width, height, bits, colors, filters, samples):
        self.width, self.height, self.bits, self.colors = width, height, bits, colors
        self.filters = filters
        self.samples = samples  # bytes in PDF order, or None when the filter is not read here


def _object_body(pdf, number):
    m = re.search(rb'(?<![0-9])%d 0 obj\s*' % number, pdf)
    if not m:
        raise ValueError('object %d not found' % number)
    return m.end()


def _int_value(pdf, dictionary, key):
    m = re.search(rb'/' + key + rb'\s+(\d+)(\s+0\s+R)?', dictionary)
    if not m:
        return None
    if m.group(2):
        at = _object_body(pdf, int(m.group(1)))
        return int(re.match(rb'(\d+)', pdf[at:at + 32]).group(1))
    return int(m.group(1))


def _dictionary_at(pdf, at):
    """The text of the dictionary starting at `at` ('<<'), nested dictionaries included."""
    depth, i = 0, at
    while True:
        if pdf.startswith(b'<<', i):
            depth += 1
            i += 2
        elif pdf.startswith(b'>>', i):
            depth -= 1
            i += 2
            if depth == 0:
                return pdf[at:i], i
        else:
            i += 1


def _unpredict_png(data, height, row_bytes):
    rows = np.frombuffer(data, np.uint8)
    if rows.size != height * (row_bytes + 1):
        raise ValueError('predicted data has %d bytes, expected %d' % (rows.size, height * (row_bytes + 1)))
    rows = rows.reshape(height, row_bytes + 1)
    kinds = rows[:, 0]
    if not np.all((kinds == 0) | (kinds == 2)):
        raise ValueError('PNG filter types other than None and Up: %s' % sorted(set(kinds.tolist())))
    body = rows[:, 1:]
    if np.all(kinds == 2):
        # Up: each row adds the decoded row above; a running sum in uint8 wraps like the filter.
        return np.cumsum(body, axis=0, dtype=np.uint8).tobytes()
    out = np.empty_like(body)
    above = np.zeros(row_bytes, np.uint8)
    for y in range(height):
        out[y] = body[y] + above if kinds[y] == 2 else body[y]
        above = out[y]
    return out.tobytes()


def read_page_image(path, decode=True):
    pdf = open(path, 'rb').read()
    m = re.search(rb'/Im0\s+(\d+)\s+0\s+R', pdf)
    if not m:
        raise ValueError('%s: the page draws no /Im0' % path)
    at = _object_body(pdf, int(m.group(1)))
    dictionary, end = _dictionary_at(pdf, at)
    width = _int_value(pdf, dictionary, rb'Width')
    height = _int_value(pdf, dictionary, rb'Height')
    bits = _int_value(pdf, dictionary, rb'BitsPerComponent')
    length = _int_value(pdf, dictionary, rb'Length')
    space = re.search(rb'/ColorSpace\s*(\[[^\]]*\]|/\w+|\d+\s+0\s+R)', dictionary).group(1)
    if space.endswith(b'R'):
        at_space = _object_body(pdf, int(space.split()[0]))
        space = pdf[at_space:pdf.index(b'endobj', at_space)]
    colors = 4 if b'CMYK' in space else 1 if b'Gray' in space else 3
    filters = re.findall(rb'/(FlateDecode|RunLengthDecode|DCTDecode|LZWDecode)', dictionary)
    stream = re.compile(rb'stream\r?\n').match(pdf, re.compile(rb'\s*').match(pdf, end).end())
    data = pdf[stream.end():stream.end() + length]
    samples = None
    if decode and filters == [b'FlateDecode']:
        raw = zlib.decompress(data)
        row_bytes = (width * colors * bits + 7) // 8
        predictor = _int_value(pdf, dictionary, rb'Predictor') or 1
        if predictor >= 10:
            raw = _unpredict_png(raw, height, row_bytes)
        elif predictor != 1:
            raise ValueError('TIFF predictor not read here')
        samples = raw
    return PdfImage(width, height, bits, colors, [f.decode() for f in filters], samples)
