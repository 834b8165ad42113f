"""A document larger than memory: a PSB of 30000 x 30000 RGB 16-bit (5.4 GB of samples).

usage: huge_psb.py make PATH [--size N]
       huge_psb.py check PDF [--size N]

`make` writes the PSB band by band without ever holding more than a band of rows: a smooth
gradient per channel plus a little noise in the low bits (a scan-like picture that still
compresses), RLE rows stored as literal packets so every row has the same packed length and
the row table can be written first. `check` streams the converter's PDF back (inflate, undo
the Up predictor) and compares every row with the rows `make` wrote, regenerated the same way.
"""
import argparse
import re
import struct
import sys
import zlib

import numpy as np

CHANNELS = 3
BAND = 256  # rows generated at a time


def channel_rows(c, first, count, size):
    """Rows [first, first+count) of channel c as uint16, shape (count, size)."""
    x = np.arange(size, dtype=np.uint32)[None, :]
    y = np.arange(first, first + count, dtype=np.uint32)[:, None]
    ramp = (x * (40000 + 5000 * c)) // size + (y * (20000 - 4000 * c)) // size + 1000 * c
    rng = np.random.default_rng(c * 1_000_003 + first)
    noise = rng.integers(0, 96, size=(count, size), dtype=np.uint32)
    return ((ramp + noise) & 0xFFFF).astype(np.uint16)


def packed_row_length(row_bytes):
    full, rest = divmod(row_bytes, 128)
    return full * 129 + (rest + 1 if rest else 0)


def pack_literal_rows(rows_bytes):
    """PackBits of each row as literal packets of 128 bytes (and a shorter last one)."""
    count, row_bytes = rows_bytes.shape
    full, rest = divmod(row_bytes, 128)
    out = np.empty((count, packed_row_length(row_bytes)), np.uint8)
    body = out[:, :full * 129].reshape(count, full, 129)
    body[:, :, 0] = 127
    body[:, :, 1:] = rows_bytes[:, :full * 128].reshape(count, full, 128)
    if rest:
        out[:, full * 129] = rest - 1
        out[:, full * 129 + 1:] = rows_bytes[:, full * 128:]
    return out


def make(path, size):
    row_bytes = size * 2
    with open(path, 'wb') as f:
        f.write(b'8BPS' + struct.pack('>H', 2) + b'\0' * 6 + struct.pack('>HIIHH', CHANNELS, size, size, 16, 3))
        f.write(struct.pack('>I', 0))  # colour mode data
        f.write(struct.pack('>I', 0))  # image resources (72 ppi is assumed)
        f.write(struct.pack('>Q', 0))  # layer and mask information (8-byte length in PSB)
        f.write(struct.pack('>H', 1))  # RLE
        counts = np.full(CHANNELS * size, packed_row_length(row_bytes), dtype='>u4')
        f.write(counts.tobytes())
        for c in range(CHANNELS):
            for first in range(0, size, BAND):
                n = min(BAND, size - first)
                rows = channel_rows(c, first, n, size).astype('>u2').view(np.uint8).reshape(n, row_bytes)
                f.write(pack_literal_rows(rows).tobytes())
            print('channel %d written' % c, file=sys.stderr, flush=True)


def expected_rows(first, count, size):
    """Rows of the page in PDF order: samples interleaved per pixel, 16-bit big-endian."""
    planes = [channel_rows(c, first, count, size) for c in range(CHANNELS)]
    return np.stack(planes, axis=-1).astype('>u2').view(np.uint8).reshape(count, size * CHANNELS * 2)


def image_stream_start(path):
    """Offset of the page image's stream data, found in the first and last megabytes."""
    with open(path, 'rb') as f:
        head = f.read(1 << 20)
    m = re.search(rb'/Subtype /Image[^>]*?/Filter /FlateDecode.*?stream\r?\n', head, re.S)
    if not m or b'/Predictor 12' not in m.group(0):
        raise SystemExit('%s: no Up-predicted Flate image at the start' % path)
    return m.end()


def check(path, size):
    row_bytes = size * CHANNELS * 2
    inflater = zlib.decompressobj()
    pending = bytearray()
    above = np.zeros(row_bytes, np.uint8)
    row = 0
    with open(path, 'rb') as f:
        f.seek(image_stream_start(path))
        while row < size:
            chunk = f.read(1 << 24)
            if not chunk:
                raise SystemExit('%s: the image ends at row %d of %d' % (path, row, size))
            pending += inflater.decompress(chunk)
            # Rows are compared in the bands `make` generated them in (the noise is drawn
            # per band), so a band is checked once all its rows have arrived.
            while row < size:
                n = min(BAND, size - row)
                if len(pending) < n * (row_bytes + 1):
                    break
                got = np.frombuffer(bytes(pending[:n * (row_bytes + 1)]), np.uint8).reshape(n, row_bytes + 1)
                del pending[:n * (row_bytes + 1)]
                if not np.all(got[:, 0] == 2):
                    raise SystemExit('rows %d..%d: not Up-predicted' % (row, row + n))
                decoded = np.cumsum(np.vstack([above[None, :], got[:, 1:]]), axis=0, dtype=np.uint8)[1:]
                if not np.array_equal(decoded, expected_rows(row, n, size)):
                    raise SystemExit('rows %d..%d differ from the document' % (row, row + n))
                above = decoded[-1]
                row += n
    print('%s: all %d rows equal the document' % (path, size))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('action', choices=['make', 'check'])
    ap.add_argument('path')
    ap.add_argument('--size', type=int, default=30000)
    a = ap.parse_args()
    (make if a.action == 'make' else check)(a.path, a.size)


if __name__ == '__main__':
    main()
