#include <algorithm>
#include <cmath>

#include "platform/Error.h"
#include "platform/OpenFile.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"

namespace ravlo {

void LoadPngSource(const std::string& path, TBitmap& target, bool* ended_early) {
  const PixelMemory data = ReadWholeFile(path);
  DecodedImage png = DecodePngWithAlpha(data);
  if (ended_early) *ended_early = png.ended_early;
  if (png.layout != Layout::A8R8G8B8) throw ImageError("PNG reader gave no alpha channel");
  TBitmap t(png.width, png.height, PixelFormat::pf32bit, TBitmap::Uninitialised{});
  for (int y = 0; y < png.height; ++y) AlphaOverBlack(png.Row(y), t.ScanLine(y), static_cast<size_t>(png.width));
  target = std::move(t);
}

namespace {

// The colour type byte of the IHDR chunk, which a PNG file must begin with; -1 when the header is not there.
int ColourTypeOf(Bytes data) {
  static const uint8_t kIhdr[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (data.size() < 26 || !std::equal(std::begin(kIhdr), std::end(kIhdr), data.begin())) return -1;
  return data[25];
}

// Whether the chunks run whole up to the end chunk. The general reader loads a file cut short from the rows
// before the cut; a logo missing its lower part is a failure instead.
bool ReachesEndChunk(Bytes data) {
  size_t at = 8;
  while (at + 8 <= data.size()) {
    const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    if (length > data.size() - at - 8 || data.size() - at - 8 - length < 4) return false;
    if (std::equal(data.begin() + at + 4, data.begin() + at + 8, "IEND")) return true;
    at += 12 + size_t(length);
  }
  return false;
}

}  // namespace

void LoadPngAsLogo(const std::string& path, TBitmap& target) {
  const PixelMemory data = ReadWholeFile(path);
  if (ColourTypeOf(data) >= 0 && !ReachesEndChunk(data)) throw ImageError("PNG logo file is cut short");
  DecodedImage png;
  uint8_t transparent[3] = {0, 0, 0};  // blue, green, red
  if (ColourTypeOf(data) == 3) {
    // Indexed: the palette with its tRNS alphas, then one alpha byte per pixel from it.
    const DecodedImage indexed = DecodePng(data);
    if (indexed.layout != Layout::Index8) throw ImageError("PNG reader gave no palette for an indexed file");
    for (const PaletteEntryA& e : indexed.palette)
      if (e.a == 0) {
        transparent[0] = e.b, transparent[1] = e.g, transparent[2] = e.r;
        break;
      }
    png = ConvertLayout(indexed, Layout::A8R8G8B8);
  } else {
    png = DecodePngWithAlpha(data);
  }
  if (png.layout != Layout::A8R8G8B8) throw ImageError("PNG reader gave no alpha channel");

  TBitmap t(png.width, png.height, PixelFormat::pf32bit);
  for (int y = 0; y < png.height; ++y) {
    const uint8_t* s = png.Row(y);
    uint8_t* d = t.ScanLine(y);
    for (int x = 0; x < png.width; ++x) {
      const double a = s[4 * x + 3] / 255.0;
      for (int c = 0; c < 3; ++c) {
        const long double v = (1 - a) * static_cast<long double>(transparent[c]) + a * static_cast<long double>(s[4 * x + c]);
        d[4 * x + c] = static_cast<uint8_t>(std::clamp<long double>(std::nearbyint(v), 0, 255));
      }
      d[4 * x + 3] = s[4 * x + 3];
    }
  }
  target = std::move(t);
}

}  // namespace ravlo
