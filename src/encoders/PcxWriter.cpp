// The PCX writer (version 5, run-length coded). Modes: 1 one 1-bit plane, 2 four 1-bit planes, 3 one 8-bit
// plane of palette indexes, 4 three 8-bit planes red, green, blue. Every file ends with the marker 12 and
// a 256-colour palette.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "encoders/ByteSink.h"
#include "encoders/Writers.h"

namespace ravlo {

namespace {

struct ModeInfo {
  int bits_per_plane;
  int planes;
};

ModeInfo InfoOf(int mode) {
  switch (mode) {
    case 1: return {1, 1};
    case 2: return {1, 4};
    case 3: return {8, 1};
    case 4: return {8, 3};
  }
  throw ImageError("PCX: unknown output mode " + std::to_string(mode));
}

// One plane line: runs of up to 63 equal units behind a count byte 0xC0 + n; a single unit below 0xC0
// stands alone.
void EncodePlaneLine(const uint8_t* units, int count, FileBytes& out) {
  int c = 0;
  while (c < count) {
    int r = 1;
    while (c + r < count && r < 63 && units[c + r] == units[c]) ++r;
    if (r > 1 || units[c] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 + r));
    out.push_back(units[c]);
    c += r;
  }
}

// Packs bit `bit` of each index into units of eight pixels, the leftmost pixel in the top bit; bits past
// the image width stay 0.
void PackBitPlane(const std::vector<uint8_t>& indexes, int bit, std::vector<uint8_t>& units) {
  std::fill(units.begin(), units.end(), 0);
  for (size_t x = 0; x < indexes.size(); ++x)
    if ((indexes[x] >> bit) & 1) units[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

}  // namespace

FileBytes EncodePcx(const TBitmap& source, int mode) {
  const ModeInfo info = InfoOf(mode);
  if (source.Empty()) throw ImageError("PCX: the image has no pixels to write");
  if (source.Width() > 0xFFFF || source.Height() > 0xFFFF)
    throw ImageError("PCX: the image is too large (at most 65535 pixels a side)");

  // The writer knows 1-, 4-, 8- and 24-bit bitmaps; the others are made 24-bit first.
  const PixelFormat pf = source.GetPixelFormat();
  const bool truecolour = !IsIndexed(pf);
  TBitmap converted;
  if (truecolour && pf != PixelFormat::pf24bit) {
    converted = source;
    converted.SetPixelFormat(PixelFormat::pf24bit);
  }
  const TBitmap& bitmap = converted.Empty() ? source : converted;
  if (truecolour && mode != 4)
    throw ImageError("PCX: modes 1 to 3 store palette indexes and need a bitmap with a palette");

  const int width = bitmap.Width(), height = bitmap.Height();
  const int bytes_per_line = info.bits_per_plane == 1 ? (width + 7) / 8 : width;

  // The palette is kept with 6 bits a channel and widened again when written.
  std::array<uint8_t, 3 * 256> pal6{};
  const Palette& colors = bitmap.Colors();
  for (size_t i = 0; i < colors.size() && i < 256; ++i) {
    pal6[3 * i] = colors[i].r >> 2;
    pal6[3 * i + 1] = colors[i].g >> 2;
    pal6[3 * i + 2] = colors[i].b >> 2;
  }
  auto widened = [&](size_t i) { return static_cast<uint8_t>(pal6[i] * 255 / 63); };

  FileBytes out;
  out.push_back(10);  // manufacturer
  out.push_back(5);   // version
  out.push_back(1);   // run-length coded
  out.push_back(static_cast<uint8_t>(info.bits_per_plane));
  PutLE16(out, 0);
  PutLE16(out, 0);
  PutLE16(out, static_cast<uint32_t>(width - 1));
  PutLE16(out, static_cast<uint32_t>(height - 1));
  PutLE16(out, static_cast<uint32_t>(width));   // the resolution fields hold the image size
  PutLE16(out, static_cast<uint32_t>(height));
  for (size_t i = 0; i < 48; ++i) out.push_back(widened(i));
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(info.planes));
  PutLE16(out, static_cast<uint32_t>(bytes_per_line));
  PutLE16(out, 1);  // palette type
  out.resize(128, 0);

  std::vector<uint8_t> indexes(static_cast<size_t>(width));
  std::vector<uint8_t> plane(static_cast<size_t>(bytes_per_line));
  const int bits = BitsPerPixel(pf);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    if (!truecolour) {
      for (int x = 0; x < width; ++x) {
        if (bits == 1) indexes[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        else if (bits == 4) indexes[x] = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        else indexes[x] = row[x];
      }
    }
    switch (mode) {
      case 1:
      case 2:
        for (int k = 0; k < info.planes; ++k) {
          PackBitPlane(indexes, k, plane);
          EncodePlaneLine(plane.data(), bytes_per_line, out);
        }
        break;
      case 3: EncodePlaneLine(indexes.data(), width, out); break;
      case 4:
        for (int channel = 0; channel < 3; ++channel) {  // red, green, blue
          for (int x = 0; x < width; ++x)
            plane[x] = truecolour ? row[3 * x + 2 - channel] : static_cast<uint8_t>(pal6[3 * indexes[x] + channel] * 4);
          EncodePlaneLine(plane.data(), width, out);
        }
        break;
    }
  }

  out.push_back(12);
  for (size_t i = 0; i < pal6.size(); ++i) out.push_back(widened(i));
  return out;
}

}  // namespace ravlo
