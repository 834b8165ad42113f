#!/usr/bin/python3
"""Reference side of the conformance test, built on psd-tools and Pillow only.

    psd_reference.py DOC OUTDIR

Writes into OUTDIR:
  info.txt     key=value facts read by psd-tools: size, mode, depth, resolution, whether the
               stored composite is real and whether it carries merged transparency;
  render.ppm   how the page should look on white: the stored composite converted to sRGB by
               Pillow (the stored composite already is the image matted on white);
  samples.bin  the colour samples the PDF image must hold, in PDF form (interleaved, CMYK
               un-inverted, 16-bit big-endian, bitmap 1 = white), from psd-tools' decoding of
               the channels and the converter's documented channel mapping;
  alpha.bin    the soft mask samples, when the page has transparency.
"""
import io
import os
import sys

import numpy as np
from PIL import Image, ImageCms
from psd_tools import PSDImage
from psd_tools.constants import ColorMode, Resource, Tag

COLOUR_CHANNELS = {ColorMode.BITMAP: 1, ColorMode.GRAYSCALE: 1, ColorMode.INDEXED: 1,
                   ColorMode.RGB: 3, ColorMode.CMYK: 4, ColorMode.DUOTONE: 1, ColorMode.LAB: 3}


def colour_channel_count(psd):
    mode = psd.color_mode
    if mode == ColorMode.MULTICHANNEL:
        # The converter's choice: 4 channels CMYK inks, 3 channels RGB, otherwise the first as gray.
        return psd.channels if psd.channels in (3, 4) else 1
    return COLOUR_CHANNELS[mode]


def transparency_index(psd, colour):
    """The merged transparency: marked by alpha identifier 0, or the first extra channel when
    the layer count is negative or a merged-transparency block is present."""
    if psd.color_mode in (ColorMode.BITMAP, ColorMode.INDEXED, ColorMode.MULTICHANNEL):
        return None
    if psd.channels <= colour:
        return None
    ids = psd.image_resources.get_data(Resource.ALPHA_IDENTIFIERS) or []
    if 0 in ids and len(ids) <= psd.channels - colour:
        return psd.channels - len(ids) + ids.index(0)
    info = psd._record.layer_and_mask_information
    blocks = info.tagged_blocks or {}
    merged = any(k in blocks for k in (Tag.SAVING_MERGED_TRANSPARENCY, Tag.SAVING_MERGED_TRANSPARENCY16,
                                       Tag.SAVING_MERGED_TRANSPARENCY32))
    counts = []
    if info.layer_info is not None:
        counts.append(info.layer_info.layer_count)
    for key in (Tag.LAYER_16, Tag.LAYER_32):
        if key in blocks:
            counts.append(blocks[key].data.layer_count)
    if merged or any(c < 0 for c in counts):
        return colour
    return None


def srgb(linear):
    c = np.clip(linear, 0.0, 1.0).astype(np.float64)
    return np.where(c <= 0.0031308, 12.92 * c, 1.055 * np.power(c, 1 / 2.4) - 0.055)


def main(path, outdir):
    psd = PSDImage.open(path)
    h = psd._record.header
    version = psd.image_resources.get_data(Resource.VERSION_INFO)
    res = psd.image_resources.get_data(Resource.RESOLUTION_INFO)
    colour = colour_channel_count(psd)
    alpha_index = transparency_index(psd, colour)
    transparent_entry = psd.image_resources.get_data(Resource.TRANSPARENCY_INDEX)
    if psd.color_mode != ColorMode.INDEXED or transparent_entry is None or transparent_entry > 255:
        transparent_entry = None
    info = {
        'width': h.width, 'height': h.height, 'mode': psd.color_mode.name, 'depth': h.depth,
        'channels': h.channels, 'psb': int(h.version == 2),
        'has_composite': int(version is None or bool(version.has_composite)),
        'ppi_x': res.horizontal / 65536 if res else 72, 'ppi_y': res.vertical / 65536 if res else 72,
        'alpha': int(alpha_index is not None or transparent_entry is not None), 'colour_channels': colour,
    }
    with open(os.path.join(outdir, 'info.txt'), 'w') as f:
        for k, v in info.items():
            f.write(f'{k}={v}\n')
    if not info['has_composite']:
        return

    w, hgt, depth = h.width, h.height, h.depth
    raw = psd._record.image_data.get_data(h, False)
    if depth == 1:
        planes = np.unpackbits(np.frombuffer(raw, np.uint8).reshape(h.channels, hgt, -1), axis=2)[:, :, :w]
    else:
        dtype = {8: '>u1', 16: '>u2', 32: '>f4'}[depth]
        planes = np.frombuffer(raw, dtype).reshape(h.channels, hgt, w)
    mode = psd.color_mode
    top = {1: 1, 8: 255, 16: 65535, 32: 1.0}[depth]

    # --- samples in PDF form --------------------------------------------------------------------
    colour_planes = planes[:colour].astype(np.float64)
    alpha = planes[alpha_index].astype(np.float64) if alpha_index is not None else None
    if alpha is not None:
        # Take off the white matting: stored = c * a + white * (1 - a).
        white = np.full(colour, float(top))
        if mode == ColorMode.LAB:
            white[1:] = 128 if depth == 8 else 32768
        a = alpha / top
        for c in range(colour):
            plane = colour_planes[c]
            ok = (a > 0) & (a < 1)
            plane[ok] = white[c] + (plane[ok] - white[c]) / a[ok]
            colour_planes[c] = np.clip(plane, 0, top)
    if mode == ColorMode.CMYK or (mode == ColorMode.MULTICHANNEL and colour == 4) or mode == ColorMode.BITMAP:
        colour_planes = top - colour_planes
    if depth == 32:
        samples = np.rint(srgb(colour_planes) * 65535).astype('>u2')
        alpha_samples = None if alpha is None else np.rint(np.clip(alpha, 0, 1) * 65535).astype('>u2')
    elif depth == 1:
        samples = np.packbits(colour_planes.astype(np.uint8), axis=2)
        alpha_samples = None
    else:
        dtype = '>u1' if depth == 8 else '>u2'
        samples = np.rint(colour_planes).astype(dtype)
        alpha_samples = None if alpha is None else alpha.astype(dtype)
    if transparent_entry is not None:
        # An Indexed document's transparent palette entry becomes the soft mask.
        alpha_samples = np.where(planes[0] == transparent_entry, 0, 255).astype(np.uint8)
    samples.transpose(1, 2, 0).tofile(os.path.join(outdir, 'samples.bin'))
    if alpha_samples is not None:
        alpha_samples.tofile(os.path.join(outdir, 'alpha.bin'))

    # --- how the page should look: the stored colour channels through Pillow ----------------------
    stored = planes[:colour]
    if depth == 32:
        rgb = np.rint(srgb(stored) * 255).astype(np.uint8)
        image = Image.fromarray(np.repeat(rgb, 3, axis=0).transpose(1, 2, 0) if colour == 1
                                else rgb.transpose(1, 2, 0))
    else:
        eight = stored if depth != 16 else np.rint(stored / 257.0)
        eight = eight.astype(np.uint8)
        icc = psd.image_resources.get_data(Resource.ICC_PROFILE)
        if mode == ColorMode.BITMAP:
            image = Image.fromarray(((1 - eight[0]) * 255).astype(np.uint8), 'L')
        elif mode == ColorMode.INDEXED:
            image = Image.fromarray(eight[0], 'P')
            image.putpalette(psd._record.color_mode_data.interleave())
            if transparent_entry is not None:
                image = image.convert('RGB')
                rgb = np.array(image)
                rgb[eight[0] == transparent_entry] = 255  # shown on white
                image = Image.fromarray(rgb)
        elif mode == ColorMode.CMYK or (mode == ColorMode.MULTICHANNEL and colour == 4):
            image = Image.merge('CMYK', [Image.fromarray(255 - p) for p in eight])
            if icc:
                src = ImageCms.ImageCmsProfile(io.BytesIO(icc))
                image = ImageCms.profileToProfile(image, src, ImageCms.createProfile('sRGB'), outputMode='RGB')
        elif mode == ColorMode.LAB:
            # Pillow's LAB stores a* and b* with the same +128 offset as the document.
            lab = Image.merge('LAB', [Image.fromarray(p) for p in eight])
            image = ImageCms.applyTransform(lab, ImageCms.buildTransform(
                ImageCms.createProfile('LAB', 5000), ImageCms.createProfile('sRGB'), 'LAB', 'RGB'))
        else:
            image = (Image.merge('RGB', [Image.fromarray(p) for p in eight]) if colour == 3
                     else Image.fromarray(eight[0], 'L'))
            if icc and mode in (ColorMode.RGB, ColorMode.GRAYSCALE):
                # A viewer shows the samples through the document's profile; so does the reference.
                src = ImageCms.ImageCmsProfile(io.BytesIO(icc))
                image = ImageCms.profileToProfile(image, src, ImageCms.createProfile('sRGB'), outputMode='RGB')
    image.convert('RGB').save(os.path.join(outdir, 'render.ppm'))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
