#!/usr/bin/python3
# Regenerates the small fixtures of the less common variants that the readers take: PCX in three 1-bit
# planes, PSD with 32-bit float channels and in the multichannel mode, TIFF with 64-bit float samples, and
# PNG and GIF files that end early. Run from this folder.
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



def tiff_float64(name, w, h, channels, samples):
    """Little-endian, uncompressed, one strip of 64-bit float samples (SampleFormat 3)."""
    data = b''.join(struct.pack('<d', v) for v in samples)
    tags = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, channels, None), (259, 3, 1, 1),
            (262, 3, 1, 2 if channels == 3 else 1), (273, 4, 1, None), (277, 3, 1, channels),
            (278, 3, 1, h), (279, 4, 1, len(data)), (284, 3, 1, 1), (339, 3, channels, None)]
    ifd_at = 8
    extra_at = ifd_at + 2 + 12 * len(tags) + 4
    bits_at, format_at = extra_at, extra_at + 2 * channels
    data_at = format_at + 2 * channels if channels > 1 else extra_at
    out = bytearray(b'II*\x00' + struct.pack('<I', ifd_at) + struct.pack('<H', len(tags)))
    for tag, kind, count, value in tags:
        if tag == 258:
            value = 64 if channels == 1 else bits_at
        elif tag == 339:
            value = 3 if channels == 1 else format_at
        elif tag == 273:
            value = data_at
        out += struct.pack('<HHI', tag, kind, count)
        out += struct.pack('<HH', value, 0) if kind == 3 and count == 1 else struct.pack('<I', value)
    out += struct.pack('<I', 0)
    if channels > 1:
        out += struct.pack('<%dH' % channels, *([64] * channels)) + struct.pack('<%dH' % channels, *([3] * channels))
    open(name, 'wb').write(bytes(out) + data)


rgb = [v for triple in zip(float_plane(5, 3, 7), float_plane(5, 3, 8), float_plane(5, 3, 9)) for v in triple]
tiff_float64('tiff_float64_rgb.tif', 5, 3, 3, rgb)
tiff_float64('tiff_float64_grey.tif', 5, 3, 1, float_plane(5, 3, 10))

# PNG and GIF cut inside their pixel data: rows that were decoded stay.
Image.frombytes('RGB', (16, 16), bytes(random.Random(6).randrange(256) for _ in range(768))).save(
    'png_whole.png', compress_level=0)
whole = open('png_whole.png', 'rb').read()
open('png_cut.png', 'wb').write(whole[:len(whole) // 2])
Image.frombytes('P', (16, 16), bytes((x * 7 + y) % 16 for y in range(16) for x in range(16))).save('gif_whole.gif')
whole = open('gif_whole.gif', 'rb').read()
open('gif_cut.gif', 'wb').write(whole[:len(whole) // 2])
