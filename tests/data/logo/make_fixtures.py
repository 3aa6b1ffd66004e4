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


# Two small metafiles that describe vast pictures. placeable_bomb.wmf: 46 bytes, a placeable header whose
# bounding box is 32000 units square at 200 units per inch (a 15360 x 15360 canvas) and no records.
def wmf_placeable(name, right, bottom, inch):
    head = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, right, bottom, inch, 0)
    checksum = 0
    for (w,) in struct.iter_unpack('<H', head[:20]):
        checksum ^= w
    head += struct.pack('<H', checksum)
    body = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + 6) // 2, 0, 3, 0) + struct.pack('<IH', 3, 0)
    open(name, 'wb').write(head + body)


wmf_placeable('placeable_bomb.wmf', 32000, 32000, 200)


# rle_bomb.emf: a 100 x 100 picture with ten StretchDIBits records, each a 16000 x 16000 run-length DIB of
# a few bytes (one run of red on its bottom row, then the end of the bitmap), stretched over the picture.
def emf_rle_bomb(name, count, side):
    records = b''
    info = struct.pack('<IiiHHIIiiII', 40, side, side, 1, 8, 1, 6, 0, 0, 2, 0) + struct.pack('<II', 0xFFFFFF, 0xFF0000)
    bits = bytes([255, 1, 0, 1, 0, 0])
    for _ in range(count):
        fixed = 80
        rec = struct.pack('<II4iiiiiiiIIIIIIii', 81, fixed + len(info) + len(bits), 0, 0, 99, 99,
                          0, 0, 0, 0, side, side, fixed, len(info), fixed + len(info), len(bits), 0,
                          0x00CC0020, 100, 100) + info + bits
        records += rec
    eof = struct.pack('<IIIII', 14, 20, 0, 0, 20)
    frame = round(100 * 2540 / 96)
    header_size = 88
    total = header_size + len(records) + len(eof)
    header = struct.pack('<II4i4iIIIIHHIIIii ii', 1, header_size, 0, 0, 99, 99, 0, 0, frame, frame,
                         0x464D4520, 0x10000, total, count + 2, 0, 0, 0, 0, 0, 960, 960, 254, 254)
    header = header[:header_size]
    open(name, 'wb').write(header + records + eof)


emf_rle_bomb('rle_bomb.emf', 10, 16000)
