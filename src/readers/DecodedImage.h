// What a decoder returns: the first image of a file in its own natural layout. The loading step's copy
// rule (CopyRule.h) turns it into a TBitmap.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Palette.h"
#include "platform/PixelLayout.h"

namespace ravlo {

// The decoders name their pixels by the shared layouts (see PixelLayout.h for each one's bytes).
using Layout = PixelLayout;

struct DecodedImage {
  int width = 0;
  int height = 0;
  Layout layout = Layout::R8G8B8;
  std::vector<uint8_t> pixels;          // rows top to bottom, width x BytesPerPixel bytes each, no padding
  std::vector<PaletteEntryA> palette;   // Index8 only: 256 entries (unused ones black and opaque)
  // The file ended before its last row: the rows after the decoded ones hold the decoder's fill.
  bool ended_early = false;

  // Allocates the pixels after the shared size check (throws ImageError for absurd sizes).
  void Allocate(int w, int h, Layout l);
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width * BytesPerPixel(layout); }
  const uint8_t* Row(int y) const {
    return pixels.data() + static_cast<size_t>(y) * width * BytesPerPixel(layout);
  }
};

using Bytes = std::span<const uint8_t>;

}  // namespace ravlo
