/*
 * Turns a bitmap into palette indices by chaining three parts: a palette, a lookup for its kind,
 * and a dither engine that calls the lookup for each pixel.
 */
#include "encoders/gif/ColorReduction.h"

#include "encoders/gif/ColorLookup.h"
#include "encoders/gif/ColorQuantizer.h"
#include "encoders/gif/DitherEngines.h"
#include "encoders/gif/GifError.h"

namespace ravlo::gif {

Palette BuildPalette(PaletteKind kind, const TBitmap& source) {
  if (kind == PaletteKind::OptimizedWithSystem256) return BuildOptimizedPalette(source);
  return FixedPalette(kind);
}

TIndexedImage ReduceToPalette(const TBitmap& source, PaletteKind kind, DitherAlgorithm algorithm) {
  const int width = source.Width(), height = source.Height();
  if (width <= 0 || height <= 0) throw TGIFException("Invalid image dimensions");

  const Palette palette = BuildPalette(kind, source);
  std::unique_ptr<TColorLookup> lookup = MakeColorLookup(kind, palette);
  // The engine refers to the lookup, so it is declared later and destroyed first.
  std::unique_ptr<TDitherEngine> engine = MakeDitherEngine(algorithm, width, *lookup);

  TIndexedImage out;
  out.width = width;
  out.height = height;
  // The count is taken from the palette itself, before the table is padded to 256 entries.
  out.palette_size = static_cast<int>(palette.size());
  out.colour_table = palette;
  out.colour_table.resize(256);
  out.pixels.assign(static_cast<size_t>(width) * height, 0);

  std::vector<uint8_t> bgr(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    source.ReadRowBGR(y, bgr.data());
    uint8_t* row = out.pixels.data() + static_cast<size_t>(y) * width;
    // The engine moves its own column in step with x, so each pixel must be passed exactly once,
    // in this order, before StartNextRow.
    for (int x = engine->Column(); x >= 0 && x < width; x += engine->Direction())
      row[x] = engine->QuantizePixel(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]);
    engine->StartNextRow();
  }
  return out;
}

}  // namespace ravlo::gif
