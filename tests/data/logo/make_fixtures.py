#!/usr/bin/python3
# Regenerates the PNG logo fixtures of this folder, written chunk by chunk. Run from this folder.
import struct
import zlib


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(name, width, height, colour_type, rows, plte=None, trns=None):
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, colour_type, 0, 0, 0))
    if plte:
        out += chunk(b'PLTE', b''.join(bytes(c) for c in plte))
    if trns is not None:
        out += chunk(b'tRNS', trns)
    out += chunk(b'IDAT', zlib.compress(b''.join(b'\0' + bytes(r) for r in rows)))
    out += chunk(b'IEND', b'')
    open(name, 'wb').write(out)


# 3 x 2 RGBA: a transparent pixel at the bottom left, a half-transparent white, opaque colours and black.
png('rgba.png', 3, 2, 6, [[200, 10, 20, 255, 255, 255, 255, 128, 0, 0, 0, 255],
                          [50, 60, 70, 0, 10, 200, 30, 255, 0, 0, 255, 255]])
# 2 x 1 RGB with a tRNS colour that one pixel has: both pixels keep their colours.
png('rgb_trns.png', 2, 1, 2, [[255, 0, 255, 10, 20, 30]], trns=struct.pack('>HHH', 255, 0, 255))
# 3 x 1 indexed: entry 1 (green) fully transparent, entry 2 (white) half transparent, entry 0 opaque red.
png('indexed_trns.png', 3, 1, 3, [[0, 1, 2]], plte=[(255, 0, 0), (0, 255, 0), (255, 255, 255)],
    trns=bytes([255, 0, 128]))
