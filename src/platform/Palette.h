// Colours and the platform's fixed palettes, defined once and used by the bitmap, the readers and
// every encoder.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace ravlo {

// A colour value: red in bits 0-7, green in 8-15, blue in 16-23 (0x00BBGGRR).
using TColor = uint32_t;
constexpr TColor MakeColor(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (uint32_t(b) << 16); }
constexpr uint8_t ColorR(TColor c) { return c & 0xFF; }
constexpr uint8_t ColorG(TColor c) { return (c >> 8) & 0xFF; }
constexpr uint8_t ColorB(TColor c) { return (c >> 16) & 0xFF; }

struct PaletteEntry {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
using Palette = std::vector<PaletteEntry>;

// A palette entry with its own alpha, as decoded images carry them (255 is opaque).
struct PaletteEntryA {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const PaletteEntryA&, const PaletteEntryA&) = default;
};

// The 20 system colours in the order of the stock default palette (entries 0-9, then 10-19).
const Palette& SystemPalette20();
// The 16-colour system palette (the classic VGA colours) used for 4-bit reductions.
const Palette& SystemPalette16();
// The 256-colour halftone palette; see Palette.cpp for its layout.
const Palette& HalftonePalette();
// Black (0) and white (1).
const Palette& BlackWhitePalette();
// 256 greys, entry i = (i, i, i).
const Palette& GreyPalette256();

// The index of the entry with the smallest squared RGB distance; the lowest index on ties.
int NearestPaletteIndex(std::span<const PaletteEntry> palette, uint8_t r, uint8_t g, uint8_t b);

}  // namespace ravlo
