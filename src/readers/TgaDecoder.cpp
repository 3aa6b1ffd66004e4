// Truevision Targa decoder: colour-mapped (types 1, 9), true-colour (2, 10) and grey (3, 11) images,
// raw or run-length coded, from any of the four corners.
// Layouts: Index8 with the colour map (15-, 16-, 24- or 32-bit entries), Gray8 or A8Gray8 (16-bit grey with
// alpha), X1R5G5B5 or A1R5G5B5 (by the alpha bits of the descriptor), R8G8B8, A8R8G8B8. An alpha channel
// that is zero everywhere is taken as absent.
#include <algorithm>
#include <cstring>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"
#include "readers/DecoderKit.h"

namespace ravlo {

namespace {

using raster::Le16;
using raster::Need;

uint8_t Scale5(unsigned v) { return static_cast<uint8_t>((v * 255 + 15) / 31); }

// Reads the colour map into the palette: entry i describes pixel value first + i.
void ReadColourMap(Bytes d, size_t at, unsigned first, unsigned count, unsigned bits, DecodedImage& im) {
  const unsigned bytes = (bits + 7) / 8;
  bool any_alpha = false;
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* e = &d[at + size_t(i) * bytes];
    PaletteEntryA c;
    if (bytes == 2) {
      const unsigned v = Le16(d, at + size_t(i) * bytes);
      c = {Scale5((v >> 10) & 31), Scale5((v >> 5) & 31), Scale5(v & 31), 255};
    } else {
      c = {e[2], e[1], e[0], static_cast<uint8_t>(bytes == 4 ? e[3] : 255)};
      if (bytes == 4 && e[3] != 0) any_alpha = true;
    }
    if (first + i < 256) im.palette[first + i] = c;
  }
  if (bytes == 4 && !any_alpha)
    for (auto& c : im.palette) c.a = 255;
}

}  // namespace

DecodedImage DecodeTga(Bytes d) {
  Need(d, 0, 18, "TGA header");
  const unsigned id_length = d[0], map_type = d[1], type = d[2];
  const unsigned map_first = Le16(d, 3), map_length = Le16(d, 5), map_bits = d[7];
  const int width = static_cast<int>(Le16(d, 12)), height = static_cast<int>(Le16(d, 14));
  const unsigned depth = d[16], descriptor = d[17];
  const unsigned alpha_bits = descriptor & 15;
  const bool right_to_left = descriptor & 0x10, top_down = descriptor & 0x20;

  if (type == 0) throw ImageError("TGA: the file holds no image");
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
    throw ImageError("TGA: unsupported image type " + std::to_string(type));
  if (map_type > 1) throw ImageError("TGA: unknown colour map type");
  const bool rle = type >= 9;
  const unsigned kind = type & 3;  // 1 colour-mapped, 2 true colour, 3 grey

  Layout layout;
  if (kind == 1) {
    if (map_type != 1 || depth != 8) throw ImageError("TGA: colour-mapped images need a map and 8-bit indices");
    layout = Layout::Index8;
  } else if (kind == 3) {
    if (depth == 8) layout = Layout::Gray8;
    else if (depth == 16) layout = Layout::A8Gray8;
    else throw ImageError("TGA: unsupported grey depth " + std::to_string(depth));
  } else if (depth == 15 || depth == 16) {
    layout = depth == 16 && alpha_bits > 0 ? Layout::A1R5G5B5 : Layout::X1R5G5B5;
  } else if (depth == 24) {
    layout = Layout::R8G8B8;
  } else if (depth == 32) {
    layout = Layout::A8R8G8B8;
  } else {
    throw ImageError("TGA: unsupported pixel depth " + std::to_string(depth));
  }

  size_t p = 18 + id_length;
  size_t map_at = 0;
  if (map_type == 1) {
    if (map_bits != 15 && map_bits != 16 && map_bits != 24 && map_bits != 32)
      throw ImageError("TGA: unsupported colour map entry size");
    map_at = p;
    const size_t map_bytes = size_t(map_length) * ((map_bits + 7) / 8);
    Need(d, p, map_bytes, "TGA colour map");
    p += map_bytes;
  }

  const size_t bpp = (depth + 7) / 8;
  CheckImageSize(width, height, static_cast<int64_t>(bpp));
  const size_t total = size_t(width) * size_t(height);
  if (!rle) Need(d, p, total * bpp, "TGA pixel data");
  // A packet of at least two bytes gives at most 128 pixels.
  else if (p >= d.size() || total > (d.size() - p) * 64) throw ImageError("TGA: RLE data too short");

  DecodedImage im;
  im.Allocate(width, height, layout);
  if (map_type == 1 && kind == 1) ReadColourMap(d, map_at, map_first, map_length, map_bits, im);

  uint8_t* out = im.pixels.data();
  if (!rle) {
    std::memcpy(out, d.data() + p, total * bpp);
  } else {
    size_t n = 0;
    while (n < total) {
      Need(d, p, 1, "TGA RLE packet");
      const unsigned head = d[p++];
      const size_t count = (head & 0x7F) + 1, used = std::min(count, total - n);
      if (head & 0x80) {
        Need(d, p, bpp, "TGA RLE run");
        for (size_t i = 0; i < used; ++i) std::memcpy(out + (n + i) * bpp, d.data() + p, bpp);
        p += bpp;
      } else {
        Need(d, p, count * bpp, "TGA RLE raw packet");
        std::memcpy(out + n * bpp, d.data() + p, used * bpp);
        p += count * bpp;
      }
      n += used;
    }
  }

  // Stored rows run from the bottom unless the descriptor says top-down; pixels from the right if flagged.
  const size_t row_bytes = size_t(width) * bpp;
  if (!top_down)
    for (int y = 0; y < height / 2; ++y) std::swap_ranges(im.Row(y), im.Row(y) + row_bytes, im.Row(height - 1 - y));
  if (right_to_left) {
    for (int y = 0; y < height; ++y) {
      uint8_t* row = im.Row(y);
      for (int a = 0, b = width - 1; a < b; ++a, --b)
        std::swap_ranges(row + a * bpp, row + (a + 1) * bpp, row + b * bpp);
    }
  }
  raster::DropUnusedAlpha(im);
  return im;
}

}  // namespace ravlo
