#!/usr/bin/env python3
"""Writes the small Paint Shop Pro fixtures of this folder (no public suite has such files).

Every image is 4 x 3. The pixel values are the ones tests/readers/PspReaderTest.cpp expects:
  composite_*.psp  a black layer and a composite bank (a 2 x 2 thumbnail listed first, then the full-size
                   composite with the pattern below); the reader must take the composite
  layers_*.psp     no composite: an opaque background with the pattern, a green 2 x 2 layer at (1, 1)
                   with opacity 128 and a transparency mask, and a hidden red layer over everything
  layers_v3.psp    the same layers in the file version 3 layout (run-length data)
  indexed4.psp     a 5 x 2 image of 4-bit palette indices (rows padded to 4 bytes), palette entries
                   stored blue, green, red, 0
Run it from anywhere: python3 make_fixtures.py
"""
import os
import struct
import zlib

W, H = 4, 3
NONE, RLE, LZ77 = 0, 1, 2


def pattern(x, y):
    return (10 * x + 60 * y, 200 - 10 * x, 17 * y + x)


def rle(data):
    out, i = bytearray(), 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 127 and data[i + run] == data[i]:
            run += 1
        if run >= 3:
            out += bytes([128 + run, data[i]])
            i += run
            continue
        j = i
        while j < len(data) and j - i < 128:
            if j + 2 < len(data) and data[j] == data[j + 1] == data[j + 2]:
                break
            j += 1
        out += bytes([j - i]) + data[i:j]
        i = j
    return bytes(out)


def pack(data, compression):
    return data if compression == NONE else rle(data) if compression == RLE else zlib.compress(data)


class Writer:
    def __init__(self, major):
        self.major = major

    def v3(self):
        return self.major <= 3

    def block(self, block_id, first, rest=b""):
        """A block whose first chunk is `first` (its fields) followed by sub-blocks or data `rest`."""
        if self.v3():
            return b"~BK\0" + struct.pack("<HII", block_id, len(first), len(first) + len(rest)) + first + rest
        chunk = struct.pack("<I", len(first) + 4) + first
        return b"~BK\0" + struct.pack("<HI", block_id, len(chunk) + len(rest)) + chunk + rest

    def header(self):
        sig = b"Paint Shop Pro Image File\n\x1a"
        return sig + b"\0" * (32 - len(sig)) + struct.pack("<HH", self.major, 0)

    def attributes(self, w, h, compression, depth, layers, grey=0):
        f = struct.pack("<iidBHHHIBIiH", w, h, 72.0, 1, compression, depth, 1, min(1 << depth, 1 << 24), grey,
                        w * h * 3, 0, layers)
        if not self.v3():
            f += struct.pack("<I", 0)
        return self.block(0, f)

    def channel(self, data, compression, bitmap_type, channel_type, aligned_len):
        packed = pack(data, compression)
        return self.block(5, struct.pack("<IIHH", len(packed), aligned_len, bitmap_type, channel_type), packed)

    def colour_channels(self, pixels, w, h, compression, bitmap_type):
        aligned = (3 * w + 3) // 4 * 4 * h
        return b"".join(self.channel(bytes(p[c] for p in pixels), compression, bitmap_type, c + 1, aligned)
                        for c in range(3))

    def layer(self, name, rect, saved, opacity, visible, channels, count, extension=False):
        rects = struct.pack("<4i", *rect) + struct.pack("<4i", *saved)
        flags = struct.pack("<BBBBB", opacity, 0, 1 if visible else 0, 0, 0)
        masks = struct.pack("<8i", *rect, *saved) + bytes(3) + struct.pack("<H", 5) + bytes(40)
        if self.v3():
            info = name.ljust(256, b"\0") + bytes([0]) + rects + flags + masks + struct.pack("<HH", 1, count)
            return self.block(4, info, channels)
        info = struct.pack("<H", len(name)) + name + bytes([1]) + rects + flags + masks
        ext = self.block(33, struct.pack("<I", 0)) if extension else b""
        bitmap = struct.pack("<IHH", 8, 1, count)
        return self.block(4, info, ext + bitmap + channels)

    def layer_bank(self, layers):
        return self.block(3, b"", b"".join(layers)) if self.v3() else (
            b"~BK\0" + struct.pack("<HI", 3, sum(map(len, layers))) + b"".join(layers))


def layers_file(major, compression):
    w = Writer(major)
    background = [pattern(x, y) for y in range(H) for x in range(W)]
    green = [(0, 255, 0)] * 4
    mask = bytes([255, 0, 128, 255])
    red = [(255, 0, 0)] * (W * H)
    layers = [
        w.layer(b"Background", (0, 0, W, H), (0, 0, W, H), 255, True,
                w.colour_channels(background, W, H, compression, 0), 3),
        w.layer(b"Green", (1, 1, 4, 3), (0, 0, 2, 2), 128, True,
                w.colour_channels(green, 2, 2, compression, 0) + w.channel(mask, compression, 1, 0, 8), 4,
                extension=True),
        w.layer(b"Hidden", (0, 0, W, H), (0, 0, W, H), 255, False, w.colour_channels(red, W, H, compression, 0), 3),
    ]
    return w.header() + w.attributes(W, H, compression, 24, 3) + w.layer_bank(layers)


def composite_file(compression):
    w = Writer(5)
    black = [(0, 0, 0)] * (W * H)
    bank = w.layer_bank([w.layer(b"Background", (0, 0, W, H), (0, 0, W, H), 255, True,
                                 w.colour_channels(black, W, H, compression, 0), 3)])

    def attributes(width, height, kind):
        return w.block(17, struct.pack("<iiHHHIH", width, height, 24, compression, 1, 1 << 24, kind))

    def image(pixels, width, height):
        return w.block(9, struct.pack("<HH", 1, 3), w.colour_channels(pixels, width, height, compression, 8))

    thumb = [(255, 255, 255)] * 4
    composite = [pattern(x, y) for y in range(H) for x in range(W)]
    composites = w.block(16, struct.pack("<I", 2), attributes(2, 2, 1) + attributes(W, H, 0) +
                         image(thumb, 2, 2) + image(composite, W, H))
    return w.header() + w.attributes(W, H, compression, 24, 1) + composites + bank


def indexed4_file():
    w = Writer(5)
    width, height = 5, 2
    indices = [[0, 1, 2, 3, 15], [15, 3, 2, 1, 0]]
    rows = b""
    for row in indices:
        packed = bytes((row[i] << 4) | (row[i + 1] if i + 1 < width else 0) for i in range(0, width, 2))
        rows += packed.ljust(4, b"\0")
    palette = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)] + [(9, 9, 9)] * 11 + [(255, 255, 255)]
    entries = b"".join(bytes([b, g, r, 0]) for r, g, b in palette)
    pal = w.block(2, struct.pack("<I", 16), entries)
    layer = w.layer(b"Background", (0, 0, width, height), (0, 0, width, height), 255, True,
                    w.channel(rows, NONE, 0, 0, len(rows)), 1)
    return w.header() + w.attributes(width, height, NONE, 4, 1) + pal + w.layer_bank([layer])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    files = {"layers_v3.psp": layers_file(3, RLE), "indexed4.psp": indexed4_file()}
    for name, c in (("none", NONE), ("rle", RLE), ("lz77", LZ77)):
        files["composite_%s.psp" % name] = composite_file(c)
        files["layers_%s.psp" % name] = layers_file(5, c)
    for name, data in files.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
