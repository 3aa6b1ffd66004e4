// Paint Shop Pro images, file version 3 (Paint Shop Pro 5) and later: the full-size composite image that
// newer files carry, or else the visible raster layers merged bottom to top by their opacity and
// transparency masks (every blend mode taken as normal). Either way the picture is laid on white, which
// is also what uncovered canvas shows, and returned as R8G8B8.
//
// Not read: JPEG composites (the layers are merged instead), user masks, the visibility of layer groups
// (a layer inside a hidden group still shows), vector and adjustment layers.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/ByteCursor.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

enum BlockId : uint16_t {
  kImageAttributes = 0, kPalette = 2, kLayerBank = 3, kLayer = 4, kChannel = 5, kCompositeImage = 9,
  kCompositeBank = 16, kCompositeAttributes = 17,
};
enum Compression { kNone = 0, kRle = 1, kLz77 = 2 };
enum BitmapType { kColour = 0, kTransparencyMask = 1, kComposite = 8, kCompositeMask = 9 };

constexpr char kSignature[] = "Paint Shop Pro Image File\n\x1a";

[[noreturn]] void Fail(const std::string& what) { throw ImageError("Paint Shop Pro file: " + what); }

// A bounded view of a record, read little-endian.
ByteCursor Cursor(Bytes d, size_t pos, size_t end) {
  return ByteCursor(d, ByteOrder::Little, "Paint Shop Pro file: a record is truncated", pos, end);
}

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int64_t Width() const { return int64_t(right) - left; }
  int64_t Height() const { return int64_t(bottom) - top; }
};
Rect ReadRect(ByteCursor& c) {
  Rect r;
  r.left = c.I32(), r.top = c.I32(), r.right = c.I32(), r.bottom = c.I32();
  return r;
}

struct Block {
  uint16_t id = 0;
  size_t body = 0, end = 0;   // the bytes after the header
  uint32_t initial = 0;       // version 3: the length of the block's first chunk
};

// The first chunk of a block: version 3 gives its length in the block header, later versions in a
// DWORD at its start (which counts itself). `fields` is where its fields begin, `end` where it stops.
struct Chunk {
  size_t fields = 0, end = 0;
};

struct Raster {  // one layer's or the composite's decoded channels
  int64_t width = 0, height = 0;
  std::vector<uint8_t> colour[3];  // red, green, blue (one channel, [0], for 1 to 8 bits)
  std::vector<uint8_t> mask;       // 8-bit transparency, or empty
};

struct Palette {
  std::vector<uint8_t> bgr;  // 3 bytes an entry
  bool Empty() const { return bgr.empty(); }
};

class PspFile {
 public:
  explicit PspFile(Bytes d) : d_(d) {}
  DecodedImage Decode();

 private:
  bool V3() const { return major_ <= 3; }
  size_t HeaderBytes() const { return V3() ? 14 : 10; }
  bool BlockAt(size_t pos, size_t end) const {
    return end - pos >= 4 && std::memcmp(d_.data() + pos, "~BK\0", 4) == 0;
  }
  Block ReadBlock(size_t pos, size_t end) const;
  Chunk FirstChunk(const Block& b) const;
  // Calls f for each block inside [pos, end).
  template <typename F> void ForEachBlock(size_t pos, size_t end, F f) const;

  void ReadAttributes(const Block& b);
  Palette ReadPalette(const Block& b) const;
  std::vector<uint8_t> ReadChannel(const Block& b, int compression, int64_t bytes, uint16_t* bitmap_type,
                                   uint16_t* channel_type) const;
  Raster ReadChannels(size_t pos, size_t end, int64_t w, int64_t h, int depth, int compression, bool composite,
                      Palette* own_palette) const;
  bool ReadComposite(const Block& bank);
  void MergeLayer(const Block& b);
  void Lay(const Raster& r, int depth, const Palette& palette, int64_t ox, int64_t oy, unsigned opacity);

  Bytes d_;
  int major_ = 0;
  int64_t width_ = 0, height_ = 0;
  int compression_ = 0, depth_ = 0;
  bool greyscale_ = false;
  Palette palette_;
  DecodedImage canvas_;
};

Block PspFile::ReadBlock(size_t pos, size_t end) const {
  if (!BlockAt(pos, end)) Fail("a block header is missing");
  ByteCursor c = Cursor(d_, pos + 4, end);
  Block b;
  b.id = c.U16();
  if (V3()) b.initial = c.U32();
  const uint32_t total = c.U32();
  b.body = c.Pos();
  if (total > end - b.body) Fail("a block runs past its end (truncated file?)");
  b.end = b.body + total;
  return b;
}

Chunk PspFile::FirstChunk(const Block& b) const {
  Chunk k;
  if (V3()) {
    if (b.initial > b.end - b.body) Fail("a chunk runs past its block");
    k.fields = b.body;
    k.end = b.body + b.initial;
  } else {
    ByteCursor c = Cursor(d_, b.body, b.end);
    const uint32_t size = c.U32();
    if (size < 4 || size > b.end - b.body) Fail("a chunk runs past its block");
    k.fields = b.body + 4;
    k.end = b.body + size;
  }
  return k;
}

template <typename F>
void PspFile::ForEachBlock(size_t pos, size_t end, F f) const {
  while (pos < end) {
    const Block b = ReadBlock(pos, end);
    f(b);
    pos = b.end;
  }
}

void PspFile::ReadAttributes(const Block& b) {
  const Chunk k = FirstChunk(b);
  ByteCursor c = Cursor(d_, k.fields, k.end);
  width_ = c.I32();
  height_ = c.I32();
  c.Skip(8 + 1);  // resolution, its unit
  compression_ = c.U16();
  depth_ = c.U16();
  c.Skip(2 + 4);  // planes, colour count
  greyscale_ = c.U8() != 0;
  if (compression_ > kLz77) Fail("compression " + std::to_string(compression_) + " is not supported");
  if (depth_ != 1 && depth_ != 4 && depth_ != 8 && depth_ != 24 && depth_ != 48)
    Fail("bit depth " + std::to_string(depth_) + " is not supported");
  CheckImageSize(width_, height_, 3);
}

// Entries of four bytes: blue, green, red, unused (as the files written by the program itself read).
Palette PspFile::ReadPalette(const Block& b) const {
  const Chunk k = FirstChunk(b);
  ByteCursor c = Cursor(d_, k.fields, k.end);
  const uint32_t count = c.U32();
  ByteCursor e = Cursor(d_, k.end, b.end);
  e.Need(uint64_t(count) * 4);
  Palette p;
  for (uint32_t i = 0; i < count && i < 256; ++i) {
    p.bgr.push_back(e.U8());
    p.bgr.push_back(e.U8());
    p.bgr.push_back(e.U8());
    e.Skip(1);
  }
  return p;
}

// One channel block: its data unpacked to exactly `bytes` bytes.
std::vector<uint8_t> PspFile::ReadChannel(const Block& b, int compression, int64_t bytes, uint16_t* bitmap_type,
                                          uint16_t* channel_type) const {
  const Chunk k = FirstChunk(b);
  ByteCursor c = Cursor(d_, k.fields, k.end);
  const uint32_t packed = c.U32();
  c.Skip(4);  // the unpacked length of a 4-byte aligned bitmap, which is not the layout of the data
  *bitmap_type = c.U16();
  *channel_type = c.U16();
  if (packed > b.end - k.end) Fail("channel data runs past its block (truncated file?)");
  const uint8_t* in = d_.data() + k.end;

  // What a channel can unpack to is bounded by its packed size, so a short file cannot make us allocate
  // a large bitmap: a two-byte run gives at most 127 bytes, deflate at most 1032 bytes a byte.
  const uint64_t most = compression == kNone ? packed : compression == kRle ? uint64_t(packed) * 64
                                                                            : uint64_t(packed) * 1032 + 64;
  if (static_cast<uint64_t>(bytes) > most) Fail("channel data is too short for the bitmap");
  std::vector<uint8_t> out(CheckByteCount(bytes));

  if (compression == kNone) {
    std::memcpy(out.data(), in, out.size());
  } else if (compression == kRle) {
    // A count above 128 repeats the next byte (count - 128) times, otherwise count bytes follow; runs
    // may cross rows.
    size_t i = 0, o = 0;
    while (o < out.size()) {
      if (i >= packed) Fail("run-length data ends early");
      const unsigned n = in[i++];
      if (n > 128) {
        if (i >= packed) Fail("run-length data ends early");
        const size_t count = std::min<size_t>(n - 128, out.size() - o);
        std::memset(out.data() + o, in[i++], count);
        o += count;
      } else {
        if (n > packed - i) Fail("run-length data ends early");
        const size_t count = std::min<size_t>(n, out.size() - o);
        std::memcpy(out.data() + o, in + i, count);
        i += n;
        o += count;
      }
    }
  } else {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) Fail("cannot start inflating");
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = packed;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const size_t got = out.size() - z.avail_out;
    inflateEnd(&z);
    if ((rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) || got != out.size())
      Fail("compressed channel data is damaged or short");
  }
  return out;
}

// The channel blocks of one layer or composite, sized w x h: colour channels of the given depth and an
// 8-bit transparency mask. A palette block among them (composites) replaces the file's palette.
Raster PspFile::ReadChannels(size_t pos, size_t end, int64_t w, int64_t h, int depth, int compression,
                             bool composite, Palette* own_palette) const {
  Raster r;
  r.width = w;
  r.height = h;
  CheckImageSize(w, h, 4);
  const int64_t colour_bytes =
      depth <= 4 ? (w * depth + 31) / 32 * 4 * h : depth == 48 ? 2 * w * h : w * h;  // per channel
  const uint16_t colour_type = composite ? kComposite : kColour;
  const uint16_t mask_type = composite ? kCompositeMask : kTransparencyMask;
  while (pos < end) {
    if (!BlockAt(pos, end)) {  // a chunk (the bitmap counts): skip it by its size
      ByteCursor c = Cursor(d_, pos, end);
      const uint32_t size = c.U32();
      if (size < 4 || size > end - pos) Fail("a chunk runs past its block");
      pos += size;
      continue;
    }
    const Block b = ReadBlock(pos, end);
    pos = b.end;
    if (b.id == kPalette && own_palette) {
      *own_palette = ReadPalette(b);
      continue;
    }
    if (b.id != kChannel) continue;
    // Peek at the channel's kind before unpacking it, so that channels we do not use cost nothing.
    const Chunk k = FirstChunk(b);
    ByteCursor peek = Cursor(d_, k.fields, k.end);
    peek.Skip(8);
    const uint16_t bitmap = peek.U16(), channel = peek.U16();
    uint16_t bt, ct;
    if (bitmap == colour_type) {
      const int slot = depth >= 24 ? channel - 1 : channel == 0 ? 0 : -1;
      if (slot < 0 || slot > 2) Fail("a colour channel of unknown kind");
      r.colour[slot] = ReadChannel(b, compression, colour_bytes, &bt, &ct);
    } else if (bitmap == mask_type) {
      r.mask = ReadChannel(b, compression, w * h, &bt, &ct);
    }
  }
  const int needed = depth >= 24 ? 3 : 1;
  for (int i = 0; i < needed; ++i)
    if (r.colour[i].empty()) Fail("a bitmap lacks its colour channels");
  return r;
}

// Lays a raster over the canvas at (ox, oy), each pixel by mask x opacity, clipped to the canvas.
void PspFile::Lay(const Raster& r, int depth, const Palette& palette, int64_t ox, int64_t oy, unsigned opacity) {
  const int64_t packed_stride = (r.width * depth + 31) / 32 * 4;
  for (int64_t y = std::max<int64_t>(0, -oy); y < r.height && oy + y < height_; ++y) {
    uint8_t* row = canvas_.Row(static_cast<int>(oy + y));
    for (int64_t x = std::max<int64_t>(0, -ox); x < r.width && ox + x < width_; ++x) {
      const size_t i = static_cast<size_t>(y * r.width + x);
      uint8_t rgb[3];
      if (depth == 24) {
        for (int c = 0; c < 3; ++c) rgb[c] = r.colour[c][i];
      } else if (depth == 48) {
        for (int c = 0; c < 3; ++c) {
          const unsigned v = r.colour[c][2 * i] | r.colour[c][2 * i + 1] << 8;
          rgb[c] = static_cast<uint8_t>((v * 255 + 32767) / 65535);
        }
      } else {
        unsigned v;
        if (depth == 8) {
          v = r.colour[0][i];
        } else {
          const uint8_t byte = r.colour[0][static_cast<size_t>(y * packed_stride + x * depth / 8)];
          v = (byte >> (8 - depth - (x * depth) % 8)) & ((1u << depth) - 1);
        }
        if (!palette.Empty()) {
          const size_t e = 3 * static_cast<size_t>(v);
          for (int c = 0; c < 3; ++c) rgb[c] = e < palette.bgr.size() ? palette.bgr[e + 2 - c] : 0;
        } else {  // grey: the value itself, stretched to 0..255
          const uint8_t g = static_cast<uint8_t>(v * 255 / ((1u << depth) - 1));
          rgb[0] = rgb[1] = rgb[2] = g;
        }
      }
      const unsigned a = (r.mask.empty() ? 255u : r.mask[i]) * opacity;  // 0..65025
      uint8_t* p = row + 3 * (ox + x);
      for (int c = 0; c < 3; ++c)  // R8G8B8 is blue, green, red in memory
        p[2 - c] = static_cast<uint8_t>((rgb[c] * a + p[2 - c] * (65025 - a) + 32512) / 65025);
    }
  }
}

// The composite bank: attribute blocks, then the image blocks in the same order. True when a full-size
// composite that we can read was laid on the canvas.
bool PspFile::ReadComposite(const Block& bank) {
  struct Attributes {
    int64_t width, height;
    int depth, compression, type;
  };
  std::vector<Attributes> attributes;
  size_t images = 0;
  bool done = false;
  const Chunk k = FirstChunk(bank);
  ForEachBlock(k.end, bank.end, [&](const Block& b) {
    if (b.id == kCompositeAttributes) {
      const Chunk a = FirstChunk(b);
      ByteCursor c = Cursor(d_, a.fields, a.end);
      Attributes at;
      at.width = c.I32();
      at.height = c.I32();
      at.depth = c.U16();
      at.compression = c.U16();
      c.Skip(2 + 4);  // planes, colour count
      at.type = c.U16();
      attributes.push_back(at);
      return;
    }
    if (b.id != kCompositeImage && b.id != 18) return;  // 18: a JPEG composite
    const size_t index = images++;
    if (done || b.id != kCompositeImage || index >= attributes.size()) return;
    const Attributes& at = attributes[index];
    if (at.type != 0 || at.width != width_ || at.height != height_ || at.compression > kLz77) return;
    if (at.depth != 1 && at.depth != 4 && at.depth != 8 && at.depth != 24 && at.depth != 48) return;
    const Chunk info = FirstChunk(b);
    Palette own;
    const Raster r = ReadChannels(info.end, b.end, width_, height_, at.depth, at.compression, true, &own);
    Lay(r, at.depth, own.Empty() ? palette_ : own, 0, 0, 255);
    done = true;
  });
  return done;
}

void PspFile::MergeLayer(const Block& b) {
  const Chunk k = FirstChunk(b);
  ByteCursor c = Cursor(d_, k.fields, k.end);
  if (V3()) {
    c.Skip(256);  // name
  } else {
    c.Skip(c.U16());
  }
  const uint8_t type = c.U8();
  const Rect image = ReadRect(c), saved = ReadRect(c);
  const uint8_t opacity = c.U8();
  c.Skip(1);  // blend mode: every mode is laid as normal
  const uint8_t visibility = c.U8();
  const bool raster = V3() ? type <= 1 : (type == 1 || type == 2);  // normal or floating selection
  const bool visible = V3() ? visibility != 0 : (visibility & 1) != 0;
  if (!raster || !visible || saved.Width() <= 0 || saved.Height() <= 0 || opacity == 0) return;
  const Raster r = ReadChannels(k.end, b.end, saved.Width(), saved.Height(), depth_, compression_, false, nullptr);
  Lay(r, depth_, palette_, int64_t(image.left) + saved.left, int64_t(image.top) + saved.top, opacity);
}

DecodedImage PspFile::Decode() {
  if (d_.size() < 36 || std::memcmp(d_.data(), kSignature, sizeof kSignature - 1) != 0)
    Fail("the signature is missing");
  major_ = d_[32] | d_[33] << 8;
  if (major_ < 3) Fail("file version " + std::to_string(major_) + " is not supported");

  // The top-level blocks, the image attributes first.
  std::vector<Block> blocks;
  size_t pos = 36;
  while (d_.size() - pos >= HeaderBytes()) {
    blocks.push_back(ReadBlock(pos, d_.size()));
    pos = blocks.back().end;
  }
  if (blocks.empty() || blocks[0].id != kImageAttributes) Fail("the image attributes are missing");
  ReadAttributes(blocks[0]);
  for (const Block& b : blocks)
    if (b.id == kPalette) palette_ = ReadPalette(b);

  canvas_.Allocate(static_cast<int>(width_), static_cast<int>(height_), Layout::R8G8B8);
  std::memset(canvas_.pixels.data(), 255, canvas_.pixels.size());

  if (!V3())
    for (const Block& b : blocks)
      if (b.id == kCompositeBank && ReadComposite(b)) return std::move(canvas_);

  bool any_layer = false;
  for (const Block& bank : blocks) {
    if (bank.id != kLayerBank) continue;
    const size_t start = V3() ? FirstChunk(bank).end : bank.body;
    ForEachBlock(start, bank.end, [&](const Block& b) {
      if (b.id != kLayer) return;
      any_layer = true;
      MergeLayer(b);
    });
  }
  if (!any_layer) Fail("the file holds neither a composite image nor layers");
  return std::move(canvas_);
}

}  // namespace

DecodedImage DecodePsp(Bytes data) { return PspFile(data).Decode(); }

}  // namespace ravlo
