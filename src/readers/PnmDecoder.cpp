// Netpbm decoder: PBM, PGM and PPM (plain and raw), PAM and PFM; the first image of the file.
// Layouts: PBM -> Index8 (0 black, 1 white; a set bit in the file is black); PGM -> Gray8, or Gray16 for a
// maxval above 255; PPM -> R8G8B8 or B16G16R16; PAM by its tuple type (BLACKANDWHITE, GRAYSCALE, RGB, each
// optionally with _ALPHA) -> the grey, grey+alpha, RGB or RGBA layout of 8 or 16 bits; PFM -> B32G32R32F or
// R32F. Samples are scaled from maxval to the full 8- or 16-bit range; values above maxval are clamped.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"
#include "readers/DecoderKit.h"

namespace ravlo {

namespace {

using raster::Need;

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

class Scanner {
 public:
  Scanner(Bytes d, size_t at) : d_(d), p_(at) {}

  // Blanks and comments ("#" to the end of the line).
  void Skip() {
    while (p_ < d_.size()) {
      if (IsBlank(d_[p_])) {
        ++p_;
      } else if (d_[p_] == '#') {
        while (p_ < d_.size() && d_[p_] != '\n' && d_[p_] != '\r') ++p_;
      } else {
        break;
      }
    }
  }

  // A decimal number without sign; limit guards the header's sizes and the samples.
  uint32_t Number(uint32_t limit, const char* what) {
    Skip();
    if (p_ >= d_.size() || !IsDigit(d_[p_])) throw ImageError(std::string("netpbm: expected a number for ") + what);
    uint64_t v = 0;
    while (p_ < d_.size() && IsDigit(d_[p_])) {
      v = v * 10 + (d_[p_++] - '0');
      if (v > limit) throw ImageError(std::string("netpbm: ") + what + " is too large");
    }
    return static_cast<uint32_t>(v);
  }

  // One plain PBM digit: "0" or "1", separators optional.
  unsigned Bit() {
    Skip();
    if (p_ >= d_.size() || (d_[p_] != '0' && d_[p_] != '1')) throw ImageError("netpbm: bad or missing bit");
    return d_[p_++] - '0';
  }

  // A token up to the next blank.
  std::string_view Token() {
    Skip();
    const size_t start = p_;
    while (p_ < d_.size() && !IsBlank(d_[p_])) ++p_;
    return {reinterpret_cast<const char*>(d_.data()) + start, p_ - start};
  }

  // The rest of the current line without surrounding blanks; the position moves past the line end.
  std::string_view RestOfLine() {
    while (p_ < d_.size() && (d_[p_] == ' ' || d_[p_] == '\t')) ++p_;
    const size_t start = p_;
    while (p_ < d_.size() && d_[p_] != '\n') ++p_;
    size_t end = p_;
    while (end > start && IsBlank(d_[end - 1])) --end;
    if (p_ < d_.size()) ++p_;
    return {reinterpret_cast<const char*>(d_.data()) + start, end - start};
  }

  // The single blank that ends a header before raw data.
  void EndOfHeader() {
    if (p_ >= d_.size() || !IsBlank(d_[p_])) throw ImageError("netpbm: header not followed by a blank");
    ++p_;
  }

  size_t pos() const { return p_; }
  size_t left() const { return d_.size() - std::min(p_, d_.size()); }

 private:
  Bytes d_;
  size_t p_;
};

constexpr uint32_t kMaxSide = 1u << 30;

struct Geometry {
  int width = 0, height = 0;
  int channels = 1;  // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  uint32_t maxval = 255;
};

Layout LayoutFor(int channels, bool wide) {
  switch (channels) {
    case 1: return wide ? Layout::Gray16 : Layout::Gray8;
    case 2: return wide ? Layout::A16Gray16 : Layout::A8Gray8;
    case 3: return wide ? Layout::B16G16R16 : Layout::R8G8B8;
    default: return wide ? Layout::A16B16G16R16 : Layout::A8R8G8B8;
  }
}

// Reads grey, grey+alpha, RGB or RGBA samples (plain text or raw big-endian) into the matching layout.
DecodedImage ReadSamples(Scanner& s, Bytes d, const Geometry& g, bool plain) {
  const bool wide = g.maxval > 255;
  const uint64_t samples = uint64_t(g.width) * uint64_t(g.height) * g.channels;
  const size_t sample_bytes = wide ? 2 : 1;
  // Each plain sample takes at least one character.
  if (plain ? samples > s.left() : samples * sample_bytes > s.left()) throw ImageError("netpbm: pixel data cut short");

  // Sample value -> output value, scaled to 255 or 65535.
  const uint32_t full = wide ? 65535 : 255;
  std::vector<uint16_t> scale(size_t(g.maxval) + 1);
  for (uint32_t v = 0; v <= g.maxval; ++v)
    scale[v] = static_cast<uint16_t>((uint64_t(v) * full + g.maxval / 2) / g.maxval);

  DecodedImage im;
  im.Allocate(g.width, g.height, LayoutFor(g.channels, wide));
  size_t p = s.pos();
  auto next = [&]() -> uint32_t {
    uint32_t v;
    if (plain) {
      v = s.Number(UINT32_MAX >> 1, "sample");
    } else if (wide) {
      v = raster::Be16(d, p);
      p += 2;
    } else {
      v = d[p++];
    }
    return scale[std::min(v, g.maxval)];
  };
  // Memory order of the channels as the layouts define them.
  static constexpr int kOrder[5][4] = {{0}, {0}, {0, 1}, {2, 1, 0}, {2, 1, 0, 3}};
  const int* order = kOrder[g.channels];
  for (int y = 0; y < g.height; ++y) {
    uint8_t* q = im.Row(y);
    for (int x = 0; x < g.width; ++x) {
      for (int c = 0; c < g.channels; ++c) {
        const uint32_t v = next();
        if (wide) {
          // The 16-bit layouts keep the file's channel order, each sample little-endian.
          const int at = (x * g.channels + c) * 2;
          q[at] = static_cast<uint8_t>(v & 0xFF);
          q[at + 1] = static_cast<uint8_t>(v >> 8);
        } else {
          q[x * g.channels + order[c]] = static_cast<uint8_t>(v);
        }
      }
    }
  }
  return im;
}

DecodedImage ReadBitmap(Scanner& s, Bytes d, int width, int height, bool plain) {
  const uint64_t row_bytes = (uint64_t(width) + 7) / 8;
  if ((plain ? uint64_t(width) * height : row_bytes * height) > s.left()) throw ImageError("PBM: pixel data cut short");
  DecodedImage im;
  im.Allocate(width, height, Layout::Index8);
  im.palette[1] = {255, 255, 255, 255};
  for (int y = 0; y < height; ++y) {
    uint8_t* q = im.Row(y);
    const size_t row = s.pos() + y * row_bytes;
    for (int x = 0; x < width; ++x) {
      const unsigned bit = plain ? s.Bit() : (d[row + x / 8] >> (7 - x % 8)) & 1;
      q[x] = static_cast<uint8_t>(bit ? 0 : 1);
    }
  }
  return im;
}

DecodedImage ReadFloatMap(Scanner& s, Bytes d, bool colour) {
  const uint32_t w = s.Number(kMaxSide, "width"), h = s.Number(kMaxSide, "height");
  const std::string_view scale = s.Token();
  if (scale.empty() || !(scale[0] == '-' || scale[0] == '+' || scale[0] == '.' || IsDigit(scale[0])))
    throw ImageError("PFM: bad scale");
  const bool little = scale[0] == '-';
  s.EndOfHeader();
  const int channels = colour ? 3 : 1;
  CheckImageSize(w, h, 4 * channels);
  const size_t row_bytes = size_t(w) * 4 * channels;
  Need(d, s.pos(), row_bytes * h, "PFM pixel data");
  DecodedImage im;
  im.Allocate(static_cast<int>(w), static_cast<int>(h), colour ? Layout::B32G32R32F : Layout::R32F);
  // Rows are stored from the bottom; samples in the byte order the scale's sign gives.
  for (uint32_t fr = 0; fr < h; ++fr) {
    const uint8_t* src = d.data() + s.pos() + fr * row_bytes;
    uint8_t* q = im.Row(static_cast<int>(h - 1 - fr));
    if (little) {
      std::memcpy(q, src, row_bytes);
    } else {
      for (size_t i = 0; i < row_bytes; i += 4)
        for (int k = 0; k < 4; ++k) q[i + k] = src[i + 3 - k];
    }
  }
  return im;
}

DecodedImage ReadPam(Scanner& s, Bytes d) {
  Geometry g;
  uint32_t width = 0, height = 0, depth = 0, maxval = 0;
  std::string type;
  for (;;) {
    s.Skip();
    const std::string_view key = s.Token();
    if (key.empty()) throw ImageError("PAM: header without ENDHDR");
    if (key == "ENDHDR") {
      s.RestOfLine();
      break;
    }
    if (key == "TUPLTYPE") {
      const std::string_view v = s.RestOfLine();
      if (!type.empty()) type += ' ';
      type.append(v.substr(0, 64));
      continue;
    }
    uint32_t v = s.Number(kMaxSide, "PAM header value");
    if (key == "WIDTH") width = v;
    else if (key == "HEIGHT") height = v;
    else if (key == "DEPTH") depth = v;
    else if (key == "MAXVAL") maxval = v;
    else throw ImageError("PAM: unknown header line");
  }
  int channels;
  if (type == "BLACKANDWHITE" || type == "GRAYSCALE") channels = 1;
  else if (type == "BLACKANDWHITE_ALPHA" || type == "GRAYSCALE_ALPHA") channels = 2;
  else if (type == "RGB") channels = 3;
  else if (type == "RGB_ALPHA") channels = 4;
  else if (type.empty() && depth >= 1 && depth <= 4) channels = static_cast<int>(depth);
  else throw ImageError("PAM: unsupported tuple type");
  if (depth != uint32_t(channels)) throw ImageError("PAM: depth does not match the tuple type");
  if (maxval < 1 || maxval > 65535) throw ImageError("PAM: maxval out of range");
  CheckImageSize(width, height, 8);
  g.width = static_cast<int>(width);
  g.height = static_cast<int>(height);
  g.channels = channels;
  g.maxval = maxval;
  return ReadSamples(s, d, g, false);
}

}  // namespace

DecodedImage DecodePnm(Bytes d) {
  Need(d, 0, 3, "netpbm header");
  if (d[0] != 'P') throw ImageError("netpbm: no magic number");
  const char kind = static_cast<char>(d[1]);
  Scanner s(d, 2);
  if (kind == '7') return ReadPam(s, d);
  if (kind == 'F' || kind == 'f') return ReadFloatMap(s, d, kind == 'F');
  if (kind < '1' || kind > '6') throw ImageError("netpbm: unknown magic number");
  const bool plain = kind <= '3';
  const uint32_t width = s.Number(kMaxSide, "width"), height = s.Number(kMaxSide, "height");
  CheckImageSize(width, height, 8);
  if (kind == '1' || kind == '4') {
    if (!plain) s.EndOfHeader();
    return ReadBitmap(s, d, static_cast<int>(width), static_cast<int>(height), plain);
  }
  Geometry g;
  g.width = static_cast<int>(width);
  g.height = static_cast<int>(height);
  g.channels = (kind == '3' || kind == '6') ? 3 : 1;
  g.maxval = s.Number(65535, "maxval");
  if (g.maxval == 0) throw ImageError("netpbm: maxval 0");
  if (!plain) s.EndOfHeader();
  return ReadSamples(s, d, g, plain);
}

}  // namespace ravlo
