#!/usr/bin/python3
# Regenerates the small fixtures of the less common variants that the readers take: PCX in three 1-bit
# planes, PSD with 32-bit float channels and in the multichannel mode, TIFF with 64-bit float samples, a
# BC7 texture with blocks of every mode, and PNG and GIF files that end early. Run from this folder.
import random
import struct
import subprocess

from PIL import Image


def pcx_planes(name, w, h, bits, planes, seed):
    """Run-length coded PCX, palette in the header, random pixels."""
    rnd = random.Random(seed)
    bpl = (w * bits + 15) // 16 * 2
    head = bytearray(128)
    head[0:4] = bytes([10, 5, 1, bits])
    struct.pack_into('<HHHHHH', head, 4, 0, 0, w - 1, h - 1, 96, 96)
    for i in range(48):
        head[16 + i] = rnd.randrange(256)
    head[65] = planes
    struct.pack_into('<HH', head, 66, bpl, 1)
    data = bytearray()
    for _ in range(h * planes):
        for c in bytes(rnd.randrange(256) for _ in range(bpl)):
            data += bytes([0xC1, c]) if c >= 0xC0 else bytes([c])
    open(name, 'wb').write(bytes(head) + data)


def psd(name, w, h, mode, depth, planes):
    """Raw PSD: header, no colour data, resources or layers, then one plane per channel."""
    out = bytearray(b'8BPS' + struct.pack('>H6xHIIHH', 1, len(planes), h, w, depth, mode))
    out += struct.pack('>III', 0, 0, 0) + struct.pack('>H', 0)
    for plane in planes:
        for v in plane:
            out += struct.pack('>f', v) if depth == 32 else struct.pack('>B', v)
    open(name, 'wb').write(bytes(out))


def float_plane(w, h, seed):
    """Floats over 0..1 with values outside it and exact level boundaries among them."""
    rnd = random.Random(seed)
    edge = [0.0, 1.0, 0.5, 1.5, -0.25, 127.5 / 255, 0.25, 0.75]
    return [edge[i] if i < len(edge) else rnd.random() for i in range(w * h)]


pcx_planes('pcx_1bit_3planes.pcx', 21, 7, 1, 3, 1)
psd('psd_float_rgb.psd', 5, 3, 3, 32, [float_plane(5, 3, s) for s in (1, 2, 3)])
psd('psd_float_grey.psd', 5, 3, 1, 32, [float_plane(5, 3, 4)])
rnd = random.Random(5)
psd('psd_multichannel.psd', 6, 4, 7, 8, [[rnd.randrange(256) for _ in range(24)] for _ in range(3)])



def tiff(name, w, h, channels, bits, sample_format, data, rows_per_strip):
    """Little-endian, uncompressed, the directory first (so that a cut file keeps it), strips in order."""
    strip_bytes = w * channels * bits // 8 * rows_per_strip
    strips = [data[i:i + strip_bytes] for i in range(0, len(data), strip_bytes)]
    tags = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, channels, None), (259, 3, 1, 1),
            (262, 3, 1, 2 if channels == 3 else 1), (273, 4, len(strips), None), (277, 3, 1, channels),
            (278, 3, 1, rows_per_strip), (279, 4, len(strips), None), (284, 3, 1, 1),
            (339, 3, channels, None)]
    extra = bytearray()
    extra_at = 8 + 2 + 12 * len(tags) + 4

    def put(values, kind):
        at = extra_at + len(extra)
        extra.extend(struct.pack('<%d%s' % (len(values), 'H' if kind == 3 else 'I'), *values))
        return at
    per_channel = {258: bits, 339: sample_format}
    for i, (tag, kind, count, value) in enumerate(tags):
        if tag in per_channel and channels > 1:
            tags[i] = (tag, kind, count, put([per_channel[tag]] * channels, 3))
        elif tag in per_channel:
            tags[i] = (tag, kind, count, per_channel[tag])
    counts_at = put([len(x) for x in strips], 4) if len(strips) > 1 else None
    offsets_at = put([0] * len(strips), 4) if len(strips) > 1 else None
    data_at = extra_at + len(extra)
    offsets, at = [], data_at
    for x in strips:
        offsets.append(at)
        at += len(x)
    if offsets_at is not None:
        struct.pack_into('<%dI' % len(offsets), extra, offsets_at - extra_at, *offsets)
    out = bytearray(b'II*\x00' + struct.pack('<IH', 8, len(tags)))
    for tag, kind, count, value in tags:
        if tag == 273:
            value = offsets_at if offsets_at is not None else offsets[0]
        elif tag == 279:
            value = counts_at if counts_at is not None else len(strips[0])
        out += struct.pack('<HHI', tag, kind, count)
        out += struct.pack('<HH', value, 0) if kind == 3 and count == 1 else struct.pack('<I', value)
    out += struct.pack('<I', 0)
    open(name, 'wb').write(bytes(out) + bytes(extra) + b''.join(strips))


def tiff_float64(name, w, h, channels, samples):
    tiff(name, w, h, channels, 64, 3, b''.join(struct.pack('<d', v) for v in samples), h)


rgb = [v for triple in zip(float_plane(5, 3, 7), float_plane(5, 3, 8), float_plane(5, 3, 9)) for v in triple]
tiff_float64('tiff_float64_rgb.tif', 5, 3, 3, rgb)
tiff_float64('tiff_float64_grey.tif', 5, 3, 1, float_plane(5, 3, 10))

# PNG and GIF cut inside their pixel data: rows that were decoded stay.
rnd = random.Random(6)
Image.frombytes('RGB', (16, 16), bytes(rnd.randrange(256) for _ in range(768))).save(
    'png_whole.png', compress_level=0)
whole = open('png_whole.png', 'rb').read()
open('png_cut.png', 'wb').write(whole[:len(whole) // 2])
rnd = random.Random(7)
gif = Image.frombytes('P', (48, 48), bytes(rnd.randrange(16) for _ in range(48 * 48)))
gif.putpalette([v for i in range(16) for v in (i * 16, 255 - i * 16, (i * 40) % 256)])
gif.save('gif_whole.gif', interlace=False)
whole = open('gif_whole.gif', 'rb').read()
open('gif_cut.gif', 'wb').write(whole[:len(whole) // 2])

# JPEG and TIFF cut the same way (their readers have kept such rows for long; the table holds all four).
rnd = random.Random(8)
photo = Image.frombytes('RGB', (48, 48), bytes(rnd.randrange(256) for _ in range(48 * 48 * 3)))
photo.save('jpeg_whole.jpg', quality=90)
tiff('tiff_whole.tif', 48, 48, 3, 8, 1, photo.tobytes(), 4)
for whole_name, cut_name in (('jpeg_whole.jpg', 'jpeg_cut.jpg'), ('tiff_whole.tif', 'tiff_cut.tif')):
    whole = open(whole_name, 'rb').read()
    open(cut_name, 'wb').write(whole[:len(whole) // 2])

# BC7 in a DDS file with the extended header: random blocks, four of each of the eight modes (so every
# partition layout, rotation and index selection turns up over a few seeds), on a size that is not a
# multiple of four.
def dds_dx10(name, w, h, dxgi, blocks):
    head = bytearray(128)
    head[0:4] = b'DDS '
    struct.pack_into('<IIIIIII', head, 4, 124, 0x81007, h, w, len(b''.join(blocks)), 0, 1)
    struct.pack_into('<II4s', head, 76, 32, 4, b'DX10')
    struct.pack_into('<I', head, 108, 0x1000)
    ext = struct.pack('<IIIII', dxgi, 3, 0, 1, 0)
    open(name, 'wb').write(bytes(head) + ext + b''.join(blocks))


rnd = random.Random(9)
bc7 = []
for mode in list(range(8)) * 4:
    block = bytearray(rnd.randrange(256) for _ in range(16))
    block[0] = ((block[0] << (mode + 1)) | (1 << mode)) & 0xFF
    bc7.append(bytes(block))
dds_dx10('dds_bc7_modes.dds', 30, 14, 98, bc7)
