"""Documents whose page is painted from their layers, for bench/run_layers.sh.

usage: layer_docs.py huge PATH [--size N]
       layer_docs.py without-composite SOURCE PATH

`huge` writes a PSB that declares N x N RGB 8-bit pixels (60000 by default) and holds one
10 x 10 layer stored as RLE and no flattened image: a few hundred bytes that ask the painter
for the whole canvas. `without-composite` copies a document and marks its flattened image as
not real (the version-info resource's flag), so the converter paints the page from the layers.
"""
import argparse
import shutil
import struct
import sys

VERSION_INFO = 1057


def pascal(name, align):
    data = bytes([len(name)]) + name
    return data + b'\0' * (-len(data) % align)


def version_info(has_real_composite):
    writer = 'Velloran bench'.encode('utf-16-be')
    return (struct.pack('>IB', 1, 1 if has_real_composite else 0)
            + struct.pack('>I', len(writer) // 2) + writer
            + struct.pack('>I', 0) + struct.pack('>I', 1))


def resource(rid, data):
    return b'8BIM' + struct.pack('>H', rid) + b'\0\0' + struct.pack('>I', len(data)) + data + b'\0' * (len(data) % 2)


def rle_square(rows, columns, value):
    """PackBits of `rows` rows of `columns` equal bytes (columns <= 128): counts, then rows."""
    packed = bytes([257 - columns, value])  # one run of `columns` copies
    return struct.pack('>' + 'I' * rows, *([len(packed)] * rows)), packed * rows


def make_huge(path, size):
    top, left, side = size // 2, size // 3, 10
    channels = [(-1, 255), (0, 200), (1, 60), (2, 30)]  # id, value: an opaque dark orange square
    channel_data = []
    for _, value in channels:
        counts, rows = rle_square(side, side, value)
        channel_data.append(struct.pack('>H', 1) + counts + rows)

    record = struct.pack('>iiiiH', top, left, top + side, left + side, len(channels))
    for (cid, _), data in zip(channels, channel_data):
        record += struct.pack('>hQ', cid, len(data))  # PSB: 8-byte channel lengths
    extra = struct.pack('>I', 0) + struct.pack('>I', 0) + pascal(b'square', 4)
    record += b'8BIMnorm' + bytes([255, 0, 0, 0]) + struct.pack('>I', len(extra)) + extra

    layer_info = struct.pack('>h', 1) + record + b''.join(channel_data)
    layer_info += b'\0' * (len(layer_info) % 2)
    layer_section = struct.pack('>Q', len(layer_info)) + layer_info + struct.pack('>I', 0)

    resources = resource(VERSION_INFO, version_info(False))
    with open(path, 'wb') as f:
        f.write(b'8BPS' + struct.pack('>H', 2) + b'\0' * 6 + struct.pack('>HIIHH', 3, size, size, 8, 3))
        f.write(struct.pack('>I', 0))  # colour mode data
        f.write(struct.pack('>I', len(resources)) + resources)
        f.write(struct.pack('>Q', len(layer_section)) + layer_section)
        f.write(struct.pack('>H', 1))  # the flattened image: RLE, and nothing stored


def without_composite(source, path):
    """Copies SOURCE to PATH with the version-info flag of a real flattened image cleared."""
    with open(source, 'rb') as f:
        head = f.read(26 + 4)
        color_length = struct.unpack('>I', head[26:30])[0]
        f.seek(26 + 4 + color_length)
        resources_length = struct.unpack('>I', f.read(4))[0]
        start = f.tell()
        resources = f.read(resources_length)
    pos = 0
    while pos + 12 <= len(resources):
        rid = struct.unpack('>H', resources[pos + 4:pos + 6])[0]
        name_length = resources[pos + 6]
        data_at = pos + 6 + 1 + name_length + ((1 + name_length) % 2)
        length = struct.unpack('>I', resources[data_at:data_at + 4])[0]
        if rid == VERSION_INFO and length >= 5:
            flag_offset = start + data_at + 4 + 4
            shutil.copyfile(source, path)
            with open(path, 'r+b') as f:
                f.seek(flag_offset)
                f.write(b'\0')
            return
        pos = data_at + 4 + length + (length % 2)
    sys.exit('%s: no version-info resource to mark the flattened image in' % source)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    sub = ap.add_subparsers(dest='action', required=True)
    h = sub.add_parser('huge')
    h.add_argument('path')
    h.add_argument('--size', type=int, default=60000)
    w = sub.add_parser('without-composite')
    w.add_argument('source')
    w.add_argument('path')
    a = ap.parse_args()
    if a.action == 'huge':
        make_huge(a.path, a.size)
    else:
        without_composite(a.source, a.path)


if __name__ == '__main__':
    main()
