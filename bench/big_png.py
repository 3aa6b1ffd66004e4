#!/usr/bin/env python3
"""Writes an 8000 x 8000 RGB PNG (192 MiB of pixels), photograph-like in that it does not compress to nothing:
smooth gradients in red and green, grain in blue; with a second path, the same picture as a 24-bit BMP. The
peak-memory figures of README.md convert them.

    /usr/bin/python3 bench/big_png.py /tmp/big/big.png /tmp/big/big.bmp
"""
import sys

from PIL import Image, ImageChops

SIDE = 8000


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "big.png"
    red = Image.radial_gradient("L").resize((SIDE, SIDE))
    green = Image.linear_gradient("L").resize((SIDE, SIDE))
    grain = Image.effect_noise((SIDE, SIDE), 12).point(lambda v: v // 3)
    blue = ImageChops.add(grain, green.transpose(Image.Transpose.ROTATE_90))
    picture = Image.merge("RGB", (red, green, blue))
    picture.save(path, compress_level=6)
    if len(sys.argv) > 2:
        picture.save(sys.argv[2])


if __name__ == "__main__":
    main()
