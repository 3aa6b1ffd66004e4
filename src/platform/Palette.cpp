/*
 * Supplies fixed colour tables and a nearest-colour search over a palette the caller passes. Each
 * table is a function-local static, built on the first call under the language's thread-safe
 * initialisation and then shared by const reference. The halftone table copies its outer entries
 * from the 20 system colours, so the two cannot drift apart.
 */
#include "platform/Palette.h"

#include <climits>

namespace ravlo {

const Palette& SystemPalette20() {
  static const Palette p = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  return p;
}

const Palette& SystemPalette16() {
  static const Palette p = {
      {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
      {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
      {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  return p;
}

// The halftone palette: system colours 0-9 at entries 0-9; a 6 x 6 x 6 cube of the levels
// 0, 51, ..., 255 at entries 10-225 (entry 10 + 36r + 6g + b, red slowest); 20 greys at entries 226-245
// with the levels round(255 k / 21), k = 1..20, which fall between the cube's greys; system colours
// 10-19 at entries 246-255.
const Palette& HalftonePalette() {
  static const Palette p = [] {
    Palette h;
    const Palette& sys = SystemPalette20();
    h.insert(h.end(), sys.begin(), sys.begin() + 10);
    // For example (51, 102, 255), with r = 1, g = 2, b = 5, lands at 10 + 36 + 12 + 5 = 63.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          h.push_back({uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)});
    for (int k = 1; k <= 20; ++k) {
      // Adding half of the divisor 42 before the integer division rounds 255k / 21 to nearest: k =
      // 20 gives 10221 / 42 = 243.
      uint8_t v = uint8_t((255 * k * 2 + 21) / 42);
      h.push_back({v, v, v});
    }
    h.insert(h.end(), sys.begin() + 10, sys.end());
    return h;
  }();
  return p;
}

const Palette& BlackWhitePalette() {
  static const Palette p = {{0, 0, 0}, {255, 255, 255}};
  return p;
}

const Palette& GreyPalette256() {
  static const Palette p = [] {
    Palette g(256);
    for (int i = 0; i < 256; ++i) g[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    return g;
  }();
  return p;
}

int NearestPaletteIndex(std::span<const PaletteEntry> palette, uint8_t r, uint8_t g, uint8_t b) {
  // An empty palette leaves this 0, which is then no valid index.
  int best = 0;
  int best_d = INT_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    int dr = palette[i].r - r, dg = palette[i].g - g, db = palette[i].b - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < best_d) {
      best_d = d;
      best = static_cast<int>(i);
      // An exact match cannot be beaten, and a later duplicate would lose the tie anyway.
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace ravlo
