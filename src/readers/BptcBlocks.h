// The two BPTC block formats of texture files: BC7 (8-bit RGBA) and BC6H (RGB half floats, signed or
// unsigned). Each function turns one 16-byte block into its 4 x 4 pixels, row by row, and accepts any
// 16 bytes: a reserved mode gives the block the format's defined fill.
#pragma once
#include <cstdint>

namespace ravlo {

// BC7: red, green, blue, alpha per pixel. The reserved mode (a first byte of 0) is transparent black.
void DecodeBc7Block(const uint8_t block[16], uint8_t rgba[16][4]);

// BC6H: red, green, blue per pixel as the 16-bit half floats the block holds. The reserved modes are black.
void DecodeBc6hBlock(const uint8_t block[16], bool is_signed, uint16_t rgb[16][3]);

// A 16-bit half float's value (infinities and NaNs included).
float HalfToFloat(uint16_t half);

}  // namespace ravlo
