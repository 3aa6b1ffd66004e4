#!/usr/bin/python3
# Regenerates the small reader fixtures of this folder (GIF and MNG written byte by byte, the PNG with
# Pillow, the JPEG 2000 code stream with opj_compress). Run from this folder.
import struct
import subprocess
import zlib

from PIL import Image


def gif(screen, background, colours, frame, pixels, transparent=None):
    """One-frame GIF whose LZW stream never grows its code size (a clear code every few pixels)."""
    w, h = screen
    out = bytearray(b'GIF89a' + struct.pack('<HHBBB', w, h, 0x81, background, 0))  # 4-entry global map
    for c in colours:
        out += bytes(c)
    if transparent is not None:
        out += bytes([0x21, 0xF9, 4, 1, 0, 0, transparent, 0])
    left, top, fw, fh = frame
    out += b',' + struct.pack('<HHHHB', left, top, fw, fh, 0)
    codes, n = [4], 0                      # minimum code size 2: clear 4, end 5, 3-bit codes
    for p in pixels:
        codes.append(p)
        n += 1
        if n == 1:
            codes.append(4)
            n = 0
    codes.append(5)
    bits = nbits = 0
    data = bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += 3
        while nbits >= 8:
            data.append(bits & 255)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 255)
    out += bytes([2, len(data)]) + data + b'\x00;'
    return bytes(out)


def chunk(kind, data=b''):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def mng(*chunks):
    return b'\x8aMNG\r\n\x1a\n' + b''.join(chunks) + chunk(b'MEND')


def mhdr(w, h):
    return chunk(b'MHDR', struct.pack('>IIIIIII', w, h, 1000, 0, 0, 0, 0))


def rgba_png_chunks(w, h, rgba):
    rows = b''.join(b'\x00' + bytes(rgba) * w for _ in range(h))
    return (chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(rows)) +
            chunk(b'IEND'))


colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
# A 2 x 2 frame at (2, 1) on a 6 x 4 screen whose background is index 2 (blue).
open('gif_frame_on_background.gif', 'wb').write(gif((6, 4), 2, colours, (2, 1, 2, 2), [0, 1, 1, 0]))
# The same with index 3 transparent.
open('gif_frame_transparent.gif', 'wb').write(gif((6, 4), 2, colours, (2, 1, 2, 2), [0, 1, 1, 3], transparent=3))
# A 3 x 2 frame at (1, 1) on a 2 x 2 screen.
open('gif_frame_past_screen.gif', 'wb').write(gif((2, 2), 1, colours, (1, 1, 3, 2), [0, 1, 2, 3, 0, 1]))

# 4 x 3 MNG of one embedded RGBA image, red at alpha 128.
open('mng_half_red.mng', 'wb').write(mng(mhdr(4, 3), rgba_png_chunks(4, 3, (255, 0, 0, 128))))
# A loop of two billion turns over two frames of no duration (green, then blue), at no set speed.
instant = chunk(b'FRAM', b'\x01\x00\x02\x00\x00\x00' + struct.pack('>I', 0))
open('mng_endless_instant_frames.mng', 'wb').write(mng(
    chunk(b'MHDR', struct.pack('>IIIIIII', 4, 3, 0, 0, 0, 0, 0)), chunk(b'LOOP', struct.pack('>BBI', 0, 0, 0x7FFFFFFF)),
    instant, rgba_png_chunks(4, 3, (0, 255, 0, 255)), rgba_png_chunks(4, 3, (0, 0, 255, 255)), chunk(b'ENDL', b'\x00')))
# Nested loops of two billion turns each with no frame inside.
loop = chunk(b'LOOP', struct.pack('>BBI', 0, 0, 0x7FFFFFFF))
open('mng_loops_without_frame.mng', 'wb').write(mng(mhdr(8, 8), loop, loop, chunk(b'ENDL', b'\x00'),
                                                    chunk(b'ENDL', b'\x00')))

# 2 x 1 RGBA PNG: red at alpha 128, then opaque blue.
im = Image.new('RGBA', (2, 1))
im.putpixel((0, 0), (255, 0, 0, 128))
im.putpixel((1, 0), (0, 0, 255, 255))
im.save('png_half_red.png')

# 16 x 8 code stream, luma full size and both chroma planes subsampled 2 x 2 (4:2:0), lossless.
w, h = 16, 8
planes = bytes(x * 16 + y for y in range(h) for x in range(w))
planes += bytes(cx * 30 + cy * 5 for cy in range(h // 2) for cx in range(w // 2))
planes += bytes(255 - cx * 30 - cy * 5 for cy in range(h // 2) for cx in range(w // 2))
open('/tmp/planes.raw', 'wb').write(planes)
subprocess.run(['opj_compress', '-i', '/tmp/planes.raw', '-o', 'j2k_chroma_420.j2k', '-F', '16,8,3,8,u@1x1:2x2:2x2',
                '-n', '2'], check=True, stdout=subprocess.DEVNULL)
