// PSD/PDD: the merged image that Photoshop stores after the layers (the picture as flattened by the
// program that wrote it). Raw and PackBits data; bitmap (1 bit), greyscale, duotone and multichannel
// (each read as its first channel, in grey), indexed, RGB and CMYK at 8 and 16 bits; greyscale, duotone,
// multichannel and RGB also with 32-bit float channels, which load as the float layouts (the copy rule
// then maps 0..1 to 0..255). Lab documents are refused.
//
// Extra channels: a document's extra channels are usually saved selections, which are not transparency.
// Only when the layer section says so (a negative layer count: "the first extra channel is the merged
// image's transparency") does the first extra channel become alpha; the colours are then kept as stored.
#include <cstring>
#include <string>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/ByteCursor.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

enum ColorMode { kBitmap = 0, kGrayscale = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kMultichannel = 7,
                 kDuotone = 8, kLab = 9 };

// Unpacks one PackBits row into exactly `out_len` bytes; a row that comes out short or long is damage.
void UnpackBitsRow(const uint8_t* in, size_t in_len, uint8_t* out, size_t out_len) {
  size_t i = 0, o = 0;
  while (i < in_len && o < out_len) {
    const int n = static_cast<int8_t>(in[i++]);
    if (n >= 0) {
      const size_t count = static_cast<size_t>(n) + 1;
      if (count > in_len - i || count > out_len - o) throw ImageError("PSD PackBits row overruns");
      std::memcpy(out + o, in + i, count);
      i += count;
      o += count;
    } else if (n != -128) {
      const size_t count = static_cast<size_t>(1 - n);
      if (i >= in_len || count > out_len - o) throw ImageError("PSD PackBits row overruns");
      std::memset(out + o, in[i++], count);
      o += count;
    }
  }
  if (o != out_len) throw ImageError("PSD PackBits row is short");
}

}  // namespace

DecodedImage DecodePsd(Bytes data) {
  ByteCursor r(data, ByteOrder::Big, "PSD file is truncated");
  r.Need(26);
  if (std::memcmp(data.data(), "8BPS", 4) != 0) throw ImageError("not a PSD file");
  r.Skip(4);
  const uint16_t version = r.U16();
  if (version != 1) throw ImageError("PSD version " + std::to_string(version) + " is not supported");
  r.Skip(6);
  const unsigned channels = r.U16();
  const uint32_t height = r.U32();
  const uint32_t width = r.U32();
  const unsigned depth = r.U16();
  const unsigned mode = r.U16();
  if (channels < 1 || channels > 56) throw ImageError("PSD channel count is out of range");

  unsigned colour_channels;
  switch (mode) {
    case kBitmap:
      if (depth != 1) throw ImageError("PSD bitmap image must have 1 bit per pixel");
      colour_channels = 1;
      break;
    case kIndexed:
      if (depth != 8) throw ImageError("PSD indexed image must have 8 bits per pixel");
      colour_channels = 1;
      break;
    case kGrayscale: case kDuotone: case kMultichannel: colour_channels = 1; break;
    case kRgb: colour_channels = 3; break;
    case kCmyk: colour_channels = 4; break;
    case kLab: throw ImageError("PSD Lab colour is not supported");
    default: throw ImageError("PSD colour mode " + std::to_string(mode) + " is not supported");
  }
  const bool grey = mode == kGrayscale || mode == kDuotone || mode == kMultichannel;
  if (mode != kBitmap && mode != kIndexed && depth != 8 && depth != 16 && !(depth == 32 && (grey || mode == kRgb)))
    throw ImageError("PSD depth " + std::to_string(depth) + " is not supported");
  if (channels < colour_channels) throw ImageError("PSD file has too few channels for its colour mode");
  CheckImageSize(width, height, 4);

  // Colour mode data: the palette of an indexed image (256 reds, 256 greens, 256 blues).
  const uint32_t colour_data_len = r.U32();
  const size_t colour_data = r.Pos();
  if (mode == kIndexed && colour_data_len < 768) throw ImageError("PSD indexed image without a palette");
  r.Skip(colour_data_len);
  r.Skip(r.U32());  // image resources

  // Layer and mask information: only the sign of the layer count matters here.
  bool merged_alpha = false;
  const uint32_t layer_section_len = r.U32();
  const size_t layer_section = r.Pos();
  if (layer_section_len >= 6) {
    const uint32_t layer_info_len = r.U32();
    if (layer_info_len >= 2) merged_alpha = static_cast<int16_t>(r.U16()) < 0;
  }
  r.Seek(layer_section);
  r.Skip(layer_section_len);

  const bool alpha = merged_alpha && (mode == kGrayscale || mode == kRgb || mode == kCmyk) &&
                     channels > colour_channels;
  const unsigned used = colour_channels + (alpha ? 1 : 0);

  const unsigned compression = r.U16();
  const size_t row_bytes = (static_cast<size_t>(width) * depth + 7) / 8;
  const size_t plane_bytes = CheckByteCount(static_cast<int64_t>(row_bytes) * height);
  CheckByteCount(static_cast<int64_t>(plane_bytes) * used);

  // Each used channel as a plane of rows, in the file's own sample format.
  std::vector<std::vector<uint8_t>> planes(used);
  if (compression == 0) {
    r.Need(static_cast<uint64_t>(plane_bytes) * used);
    for (unsigned c = 0; c < used; ++c) {
      const Bytes plane = r.Take(plane_bytes);
      planes[c].assign(plane.begin(), plane.end());
    }
  } else if (compression == 1) {
    // A table of 16-bit byte counts, one per row of every channel, then the packed rows in that order.
    const uint64_t rows = static_cast<uint64_t>(channels) * height;
    r.Need(rows * 2);
    const size_t table = r.Pos();
    auto count = [&](uint64_t i) { return static_cast<size_t>(r.U16At(table + 2 * i)); };
    uint64_t packed = 0;
    for (uint64_t i = 0; i < static_cast<uint64_t>(used) * height; ++i) packed += count(i);
    r.Skip(rows * 2);
    r.Need(packed);
    // A packed pair of bytes gives at most 128 bytes: a file too short for the image cannot make us
    // allocate it.
    if (packed * 64 < static_cast<uint64_t>(plane_bytes) * used) throw ImageError("PSD packed data is too short");
    size_t pos = r.Pos();
    for (unsigned c = 0; c < used; ++c) {
      planes[c].resize(plane_bytes);
      for (uint32_t y = 0; y < height; ++y) {
        const size_t n = count(static_cast<uint64_t>(c) * height + y);
        UnpackBitsRow(r.Span(pos, n).data(), n, planes[c].data() + y * row_bytes, row_bytes);
        pos += n;
      }
    }
  } else {
    throw ImageError("PSD compression " + std::to_string(compression) + " is not supported");
  }

  DecodedImage out;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  auto s8 = [&](unsigned c, size_t i) { return planes[c][i]; };
  auto s16 = [&](unsigned c, size_t i) { return static_cast<unsigned>(planes[c][2 * i] << 8 | planes[c][2 * i + 1]); };
  auto put16 = [](uint8_t* p, unsigned v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  };

  if (mode == kBitmap) {
    out.Allocate(w, h, Layout::Index8);
    out.palette[0] = {255, 255, 255, 255};  // a clear bit is white paper, a set bit black ink
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.Row(y)[x] = (planes[0][y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
    return out;
  }
  if (mode == kIndexed) {
    out.Allocate(w, h, Layout::Index8);
    const uint8_t* pal = r.Span(colour_data, 768).data();
    for (int i = 0; i < 256; ++i) out.palette[i] = {pal[i], pal[256 + i], pal[512 + i], 255};
    std::memcpy(out.pixels.data(), planes[0].data(), plane_bytes);
    return out;
  }

  const size_t n = static_cast<size_t>(w) * h;
  if (depth == 32) {
    // Big-endian floats, stored in the machine's order; a grey image with alpha repeats its grey.
    auto put_float = [&](uint8_t* p, unsigned c, size_t i) {
      const uint32_t v = bytes::Be32(planes[c], 4 * i);
      std::memcpy(p, &v, 4);
    };
    const Layout layout = alpha ? Layout::A32B32G32R32F : grey ? Layout::R32F : Layout::B32G32R32F;
    out.Allocate(w, h, layout);
    const int bpp = BytesPerPixel(layout);
    for (size_t i = 0; i < n; ++i) {
      uint8_t* p = &out.pixels[bpp * i];
      for (unsigned c = 0; c < (grey && !alpha ? 1u : 3u); ++c) put_float(p + 4 * c, grey ? 0 : c, i);
      if (alpha) put_float(p + 12, colour_channels, i);
    }
    return out;
  }
  if (grey) {
    if (depth == 8) {
      out.Allocate(w, h, alpha ? Layout::A8Gray8 : Layout::Gray8);
      for (size_t i = 0; i < n; ++i) {
        if (alpha) {
          out.pixels[2 * i] = s8(0, i);
          out.pixels[2 * i + 1] = s8(1, i);
        } else {
          out.pixels[i] = s8(0, i);
        }
      }
    } else {
      out.Allocate(w, h, alpha ? Layout::A16Gray16 : Layout::Gray16);
      const int bpp = alpha ? 4 : 2;
      for (size_t i = 0; i < n; ++i) {
        put16(&out.pixels[bpp * i], s16(0, i));
        if (alpha) put16(&out.pixels[bpp * i + 2], s16(1, i));
      }
    }
    return out;
  }

  // RGB and CMYK. CMYK samples are stored inverted (255 = no ink), so the naive conversion is a product:
  // red = (255 - cyan) x (255 - black) / 255 = stored cyan x stored black / 255.
  const unsigned max = depth == 8 ? 255 : 65535;
  auto channel = [&](unsigned c, size_t i) { return depth == 8 ? s8(c, i) : s16(c, i); };
  auto colour = [&](unsigned c, size_t i) -> unsigned {
    if (mode == kRgb) return channel(c, i);
    const uint64_t k = channel(3, i);
    return static_cast<unsigned>((channel(c, i) * k + max / 2) / max);
  };
  if (depth == 8) {
    out.Allocate(w, h, alpha ? Layout::A8R8G8B8 : Layout::R8G8B8);
    const int bpp = alpha ? 4 : 3;
    for (size_t i = 0; i < n; ++i) {
      uint8_t* p = &out.pixels[bpp * i];
      p[0] = static_cast<uint8_t>(colour(2, i));
      p[1] = static_cast<uint8_t>(colour(1, i));
      p[2] = static_cast<uint8_t>(colour(0, i));
      if (alpha) p[3] = s8(colour_channels, i);
    }
  } else {
    out.Allocate(w, h, alpha ? Layout::A16B16G16R16 : Layout::B16G16R16);
    const int bpp = alpha ? 8 : 6;
    for (size_t i = 0; i < n; ++i) {
      uint8_t* p = &out.pixels[bpp * i];
      for (unsigned c = 0; c < 3; ++c) put16(p + 2 * c, colour(c, i));
      if (alpha) put16(p + 6, s16(colour_channels, i));
    }
  }
  return out;
}

}  // namespace ravlo
