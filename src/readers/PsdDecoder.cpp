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

// What the header and the sections before the image data tell about the merged image.
struct PsdHeader {
  unsigned channels = 0;  // in the file
  uint32_t width = 0, height = 0;
  unsigned depth = 0, mode = 0;
  unsigned colour_channels = 0;
  bool grey = false;       // greyscale, duotone or multichannel: read as the first channel, in grey
  bool alpha = false;      // the first extra channel is the merged image's transparency
  unsigned used = 0;       // the channels read: the colours, then the alpha
  size_t colour_data = 0;  // where the colour mode data (an indexed image's palette) starts
};

// The colour channels of a mode, checked against its depth.
unsigned ColourChannels(unsigned mode, unsigned depth) {
  switch (mode) {
    case kBitmap:
      if (depth != 1) throw ImageError("PSD bitmap image must have 1 bit per pixel");
      return 1;
    case kIndexed:
      if (depth != 8) throw ImageError("PSD indexed image must have 8 bits per pixel");
      return 1;
    case kGrayscale: case kDuotone: case kMultichannel: return 1;
    case kRgb: return 3;
    case kCmyk: return 4;
    case kLab: throw ImageError("PSD Lab colour is not supported");
    default: throw ImageError("PSD colour mode " + std::to_string(mode) + " is not supported");
  }
}

// Reads the file header, the colour mode data, the image resources and the layer section, leaving r at
// the image data.
PsdHeader ReadHeader(ByteCursor& r, Bytes data) {
  r.Need(26);
  if (std::memcmp(data.data(), "8BPS", 4) != 0) throw ImageError("not a PSD file");
  r.Skip(4);
  const uint16_t version = r.U16();
  if (version != 1) throw ImageError("PSD version " + std::to_string(version) + " is not supported");
  r.Skip(6);
  PsdHeader h;
  h.channels = r.U16();
  h.height = r.U32();
  h.width = r.U32();
  h.depth = r.U16();
  h.mode = r.U16();
  if (h.channels < 1 || h.channels > 56) throw ImageError("PSD channel count is out of range");

  h.colour_channels = ColourChannels(h.mode, h.depth);
  h.grey = h.mode == kGrayscale || h.mode == kDuotone || h.mode == kMultichannel;
  if (h.mode != kBitmap && h.mode != kIndexed && h.depth != 8 && h.depth != 16 &&
      !(h.depth == 32 && (h.grey || h.mode == kRgb)))
    throw ImageError("PSD depth " + std::to_string(h.depth) + " is not supported");
  if (h.channels < h.colour_channels) throw ImageError("PSD file has too few channels for its colour mode");
  CheckImageSize(h.width, h.height, 4);

  // Colour mode data: the palette of an indexed image (256 reds, 256 greens, 256 blues).
  const uint32_t colour_data_len = r.U32();
  h.colour_data = r.Pos();
  if (h.mode == kIndexed && colour_data_len < 768) throw ImageError("PSD indexed image without a palette");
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

  h.alpha = merged_alpha && (h.mode == kGrayscale || h.mode == kRgb || h.mode == kCmyk) &&
            h.channels > h.colour_channels;
  h.used = h.colour_channels + (h.alpha ? 1 : 0);
  return h;
}

// Each used channel as a plane of rows, in the file's own sample format.
struct Planes {
  std::vector<std::vector<uint8_t>> plane;
  size_t row_bytes = 0, plane_bytes = 0;

  unsigned S8(unsigned c, size_t i) const { return plane[c][i]; }
  unsigned S16(unsigned c, size_t i) const { return static_cast<unsigned>(plane[c][2 * i] << 8 | plane[c][2 * i + 1]); }
};

// The image data: its compression, then the planes raw or as PackBits rows.
Planes ReadPlanes(ByteCursor& r, const PsdHeader& h) {
  const unsigned compression = r.U16();
  Planes p;
  p.row_bytes = (static_cast<size_t>(h.width) * h.depth + 7) / 8;
  p.plane_bytes = CheckByteCount(static_cast<int64_t>(p.row_bytes) * h.height);
  CheckByteCount(static_cast<int64_t>(p.plane_bytes) * h.used);

  p.plane.resize(h.used);
  if (compression == 0) {
    r.Need(static_cast<uint64_t>(p.plane_bytes) * h.used);
    for (unsigned c = 0; c < h.used; ++c) {
      const Bytes plane = r.Take(p.plane_bytes);
      p.plane[c].assign(plane.begin(), plane.end());
    }
  } else if (compression == 1) {
    // A table of 16-bit byte counts, one per row of every channel, then the packed rows in that order.
    const uint64_t rows = static_cast<uint64_t>(h.channels) * h.height;
    r.Need(rows * 2);
    const size_t table = r.Pos();
    auto count = [&](uint64_t i) { return static_cast<size_t>(r.U16At(table + 2 * i)); };
    uint64_t packed = 0;
    for (uint64_t i = 0; i < static_cast<uint64_t>(h.used) * h.height; ++i) packed += count(i);
    r.Skip(rows * 2);
    r.Need(packed);
    // A packed pair of bytes gives at most 128 bytes: a file too short for the image cannot make us
    // allocate it.
    if (packed * 64 < static_cast<uint64_t>(p.plane_bytes) * h.used) throw ImageError("PSD packed data is too short");
    size_t pos = r.Pos();
    for (unsigned c = 0; c < h.used; ++c) {
      p.plane[c].resize(p.plane_bytes);
      for (uint32_t y = 0; y < h.height; ++y) {
        const size_t n = count(static_cast<uint64_t>(c) * h.height + y);
        UnpackBitsRow(r.Span(pos, n).data(), n, p.plane[c].data() + y * p.row_bytes, p.row_bytes);
        pos += n;
      }
    }
  } else {
    throw ImageError("PSD compression " + std::to_string(compression) + " is not supported");
  }
  return p;
}

void Put16(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

DecodedImage BitmapImage(const PsdHeader& h, const Planes& p) {
  DecodedImage out;
  out.Allocate(static_cast<int>(h.width), static_cast<int>(h.height), Layout::Index8);
  out.palette[0] = {255, 255, 255, 255};  // a clear bit is white paper, a set bit black ink
  for (int y = 0; y < static_cast<int>(h.height); ++y)
    for (int x = 0; x < static_cast<int>(h.width); ++x)
      out.Row(y)[x] = (p.plane[0][y * p.row_bytes + x / 8] >> (7 - x % 8)) & 1;
  return out;
}

// pal: 256 reds, 256 greens, 256 blues.
DecodedImage TIndexedImage(const PsdHeader& h, const Planes& p, const uint8_t* pal) {
  DecodedImage out;
  out.Allocate(static_cast<int>(h.width), static_cast<int>(h.height), Layout::Index8);
  for (int i = 0; i < 256; ++i) out.palette[i] = {pal[i], pal[256 + i], pal[512 + i], 255};
  std::memcpy(out.pixels.data(), p.plane[0].data(), p.plane_bytes);
  return out;
}

// Big-endian floats, stored in the machine's order; a grey image with alpha repeats its grey.
DecodedImage FloatImage(const PsdHeader& h, const Planes& p) {
  auto put_float = [&](uint8_t* px, unsigned c, size_t i) {
    const uint32_t v = bytes::Be32(p.plane[c], 4 * i);
    std::memcpy(px, &v, 4);
  };
  const Layout layout = h.alpha ? Layout::A32B32G32R32F : h.grey ? Layout::R32F : Layout::B32G32R32F;
  DecodedImage out;
  out.Allocate(static_cast<int>(h.width), static_cast<int>(h.height), layout);
  const int bpp = BytesPerPixel(layout);
  const size_t n = static_cast<size_t>(h.width) * h.height;
  for (size_t i = 0; i < n; ++i) {
    uint8_t* px = &out.pixels[bpp * i];
    for (unsigned c = 0; c < (h.grey && !h.alpha ? 1u : 3u); ++c) put_float(px + 4 * c, h.grey ? 0 : c, i);
    if (h.alpha) put_float(px + 12, h.colour_channels, i);
  }
  return out;
}

DecodedImage GreyImage(const PsdHeader& h, const Planes& p) {
  DecodedImage out;
  const int w = static_cast<int>(h.width), ht = static_cast<int>(h.height);
  const size_t n = static_cast<size_t>(w) * ht;
  if (h.depth == 8) {
    out.Allocate(w, ht, h.alpha ? Layout::A8Gray8 : Layout::Gray8);
    for (size_t i = 0; i < n; ++i) {
      if (h.alpha) {
        out.pixels[2 * i] = p.S8(0, i);
        out.pixels[2 * i + 1] = p.S8(1, i);
      } else {
        out.pixels[i] = p.S8(0, i);
      }
    }
  } else {
    out.Allocate(w, ht, h.alpha ? Layout::A16Gray16 : Layout::Gray16);
    const int bpp = h.alpha ? 4 : 2;
    for (size_t i = 0; i < n; ++i) {
      Put16(&out.pixels[bpp * i], p.S16(0, i));
      if (h.alpha) Put16(&out.pixels[bpp * i + 2], p.S16(1, i));
    }
  }
  return out;
}

// RGB and CMYK. CMYK samples are stored inverted (255 = no ink), so the naive conversion is a product:
// red = (255 - cyan) x (255 - black) / 255 = stored cyan x stored black / 255.
DecodedImage ColourImage(const PsdHeader& h, const Planes& p) {
  const unsigned max = h.depth == 8 ? 255 : 65535;
  auto channel = [&](unsigned c, size_t i) { return h.depth == 8 ? p.S8(c, i) : p.S16(c, i); };
  auto colour = [&](unsigned c, size_t i) -> unsigned {
    if (h.mode == kRgb) return channel(c, i);
    const uint64_t k = channel(3, i);
    return static_cast<unsigned>((channel(c, i) * k + max / 2) / max);
  };
  DecodedImage out;
  const int w = static_cast<int>(h.width), ht = static_cast<int>(h.height);
  const size_t n = static_cast<size_t>(w) * ht;
  if (h.depth == 8) {
    out.Allocate(w, ht, h.alpha ? Layout::A8R8G8B8 : Layout::R8G8B8);
    const int bpp = h.alpha ? 4 : 3;
    for (size_t i = 0; i < n; ++i) {
      uint8_t* px = &out.pixels[bpp * i];
      px[0] = static_cast<uint8_t>(colour(2, i));
      px[1] = static_cast<uint8_t>(colour(1, i));
      px[2] = static_cast<uint8_t>(colour(0, i));
      if (h.alpha) px[3] = static_cast<uint8_t>(p.S8(h.colour_channels, i));
    }
  } else {
    out.Allocate(w, ht, h.alpha ? Layout::A16B16G16R16 : Layout::B16G16R16);
    const int bpp = h.alpha ? 8 : 6;
    for (size_t i = 0; i < n; ++i) {
      uint8_t* px = &out.pixels[bpp * i];
      for (unsigned c = 0; c < 3; ++c) Put16(px + 2 * c, colour(c, i));
      if (h.alpha) Put16(px + 6, p.S16(h.colour_channels, i));
    }
  }
  return out;
}

}  // namespace

DecodedImage DecodePsd(Bytes data) {
  ByteCursor r(data, ByteOrder::Big, "PSD file is truncated");
  const PsdHeader h = ReadHeader(r, data);
  const Planes p = ReadPlanes(r, h);
  if (h.mode == kBitmap) return BitmapImage(h, p);
  if (h.mode == kIndexed) return TIndexedImage(h, p, r.Span(h.colour_data, 768).data());
  if (h.depth == 32) return FloatImage(h, p);
  if (h.grey) return GreyImage(h, p);
  return ColourImage(h, p);
}

}  // namespace ravlo
