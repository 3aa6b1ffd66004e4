// Netpbm decoder: PBM, PGM and PPM (plain and raw), PAM and PFM; the first image of the file.
// Layouts: PBM -> Index8 (0 black, 1 white; a set bit in the file is black); PGM -> Gray8, or Gray16 for a
// maxval above 255; PPM -> R8G8B8 or B16G16R16; PAM by its tuple type (BLACKANDWHITE, GRAYSCALE, RGB, each
// optionally with _ALPHA) -> the grey, grey+alpha, RGB or RGBA layout of 8 or 16 bits; PFM -> B32G32R32F or
// R32F. Samples are scaled from maxval to the full 8- or 16-bit range; values above maxval are clamped.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"
#include "readers/DecoderKit.h"
#include "readers/RowSource.h"

namespace ravlo {

namespace {

using raster::Need;

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

class Scanner {
 public:
  // `size`: the whole file's, of which d may be the first bytes only.
  Scanner(Bytes d, size_t at, uint64_t size) : d_(d), p_(at), size_(size) {}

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
  // The bytes of the file after the position.
  uint64_t left() const { return size_ - std::min<uint64_t>(p_, size_); }

 private:
  Bytes d_;
  size_t p_;
  uint64_t size_;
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

// What the header says, after every check that comes before the image is allocated.
struct Plan {
  enum Kind { kBitmap, kSamples, kFloats } kind = kSamples;
  bool plain = false;
  Geometry g;
  size_t data_at = 0;      // the first byte of the pixel data
  bool little = false;     // PFM: samples little-endian
};

// Sample value -> output value, scaled to 255 or 65535.
std::vector<uint16_t> ScaleTable(const Geometry& g) {
  const uint32_t full = g.maxval > 255 ? 65535 : 255;
  std::vector<uint16_t> scale(size_t(g.maxval) + 1);
  for (uint32_t v = 0; v <= g.maxval; ++v)
    scale[v] = static_cast<uint16_t>((uint64_t(v) * full + g.maxval / 2) / g.maxval);
  return scale;
}

// One row of samples, each from next(), into q in the layout's memory order.
template <typename Next>
void SampleRow(const Geometry& g, const std::vector<uint16_t>& scale, Next&& next, uint8_t* q) {
  const bool wide = g.maxval > 255;
  static constexpr int kOrder[5][4] = {{0}, {0}, {0, 1}, {2, 1, 0}, {2, 1, 0, 3}};
  const int* order = kOrder[g.channels];
  for (int x = 0; x < g.width; ++x) {
    for (int c = 0; c < g.channels; ++c) {
      const uint32_t v = scale[std::min(next(), g.maxval)];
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

// The bytes of one raw row in the file, and where row y (counted from the top of the image) lies.
uint64_t RawRowBytes(const Plan& plan) {
  const Geometry& g = plan.g;
  if (plan.kind == Plan::kBitmap) return (uint64_t(g.width) + 7) / 8;
  if (plan.kind == Plan::kFloats) return uint64_t(g.width) * 4 * g.channels;
  return uint64_t(g.width) * g.channels * (g.maxval > 255 ? 2 : 1);
}
uint64_t RawRowAt(const Plan& plan, int y) {
  // PFM rows are stored from the bottom.
  const int stored = plan.kind == Plan::kFloats ? plan.g.height - 1 - y : y;
  return plan.data_at + RawRowBytes(plan) * static_cast<uint64_t>(stored);
}

// One raw row (its RawRowBytes) into q in the layout.
void RawRow(const Plan& plan, const std::vector<uint16_t>& scale, const uint8_t* src, uint8_t* q) {
  const Geometry& g = plan.g;
  if (plan.kind == Plan::kBitmap) {  // a set bit is black (index 0)
    for (int x = 0; x < g.width; ++x) q[x] = static_cast<uint8_t>((src[x / 8] >> (7 - x % 8)) & 1 ? 0 : 1);
  } else if (plan.kind == Plan::kFloats) {  // in the byte order the scale's sign gives
    const size_t row_bytes = RawRowBytes(plan);
    if (plan.little) {
      std::memcpy(q, src, row_bytes);
    } else {
      for (size_t i = 0; i < row_bytes; i += 4)
        for (int k = 0; k < 4; ++k) q[i + k] = src[i + 3 - k];
    }
  } else {  // samples, big-endian when wide
    const bool wide = g.maxval > 255;
    SampleRow(g, scale, [&]() -> uint32_t {
      const uint32_t v = wide ? uint32_t(src[0]) << 8 | src[1] : src[0];
      src += wide ? 2 : 1;
      return v;
    }, q);
  }
}

Layout PlanLayout(const Plan& plan) {
  if (plan.kind == Plan::kBitmap) return Layout::Index8;
  if (plan.kind == Plan::kFloats) return plan.g.channels == 3 ? Layout::B32G32R32F : Layout::R32F;
  return LayoutFor(plan.g.channels, plan.g.maxval > 255);
}

// The layout's palette: PBM's black and white.
std::vector<PaletteEntryA> PlanPalette(const Plan& plan) {
  if (plan.kind != Plan::kBitmap) return {};
  std::vector<PaletteEntryA> palette(256, PaletteEntryA{0, 0, 0, 255});
  palette[1] = {255, 255, 255, 255};
  return palette;
}

// Checks that the pixel data are there for samples (plain or raw) and bits.
void CheckData(const Scanner& s, Plan& plan) {
  const Geometry& g = plan.g;
  plan.data_at = s.pos();
  if (plan.kind == Plan::kBitmap) {
    const uint64_t row_bytes = (uint64_t(g.width) + 7) / 8;
    if ((plan.plain ? uint64_t(g.width) * g.height : row_bytes * g.height) > s.left())
      throw ImageError("PBM: pixel data cut short");
    return;
  }
  const uint64_t samples = uint64_t(g.width) * uint64_t(g.height) * g.channels;
  const size_t sample_bytes = g.maxval > 255 ? 2 : 1;
  // Each plain sample takes at least one character.
  if (plan.plain ? samples > s.left() : samples * sample_bytes > s.left())
    throw ImageError("netpbm: pixel data cut short");
}

Plan ReadFloatMap(Scanner& s, bool colour) {
  const uint32_t w = s.Number(kMaxSide, "width"), h = s.Number(kMaxSide, "height");
  const std::string_view scale = s.Token();
  if (scale.empty() || !(scale[0] == '-' || scale[0] == '+' || scale[0] == '.' || IsDigit(scale[0])))
    throw ImageError("PFM: bad scale");
  Plan plan;
  plan.kind = Plan::kFloats;
  plan.little = scale[0] == '-';
  s.EndOfHeader();
  plan.g.channels = colour ? 3 : 1;
  CheckImageSize(w, h, 4 * plan.g.channels);
  plan.g.width = static_cast<int>(w);
  plan.g.height = static_cast<int>(h);
  if (uint64_t(w) * 4 * plan.g.channels * h > s.left()) throw ImageError("PFM pixel data: file cut short");
  plan.data_at = s.pos();
  return plan;
}

Plan ReadPam(Scanner& s) {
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
  Plan plan;
  plan.g.width = static_cast<int>(width);
  plan.g.height = static_cast<int>(height);
  plan.g.channels = channels;
  plan.g.maxval = maxval;
  CheckData(s, plan);
  return plan;
}

// Enough of a file's start for any real header.
constexpr size_t kHeadBytes = 64 * 1024;

// `d`: the file's first bytes (all of them, or kHeadBytes); `size`: the file's size.
Plan ReadPlan(Bytes d, uint64_t size) {
  Need(d, 0, 3, "netpbm header");
  if (d[0] != 'P') throw ImageError("netpbm: no magic number");
  const char kind = static_cast<char>(d[1]);
  Scanner s(d, 2, size);
  if (kind == '7') return ReadPam(s);
  if (kind == 'F' || kind == 'f') return ReadFloatMap(s, kind == 'F');
  if (kind < '1' || kind > '6') throw ImageError("netpbm: unknown magic number");
  Plan plan;
  plan.plain = kind <= '3';
  const uint32_t width = s.Number(kMaxSide, "width"), height = s.Number(kMaxSide, "height");
  CheckImageSize(width, height, 8);
  plan.g.width = static_cast<int>(width);
  plan.g.height = static_cast<int>(height);
  if (kind == '1' || kind == '4') {
    plan.kind = Plan::kBitmap;
    if (!plan.plain) s.EndOfHeader();
    CheckData(s, plan);
    return plan;
  }
  plan.g.channels = (kind == '3' || kind == '6') ? 3 : 1;
  plan.g.maxval = s.Number(65535, "maxval");
  if (plan.g.maxval == 0) throw ImageError("netpbm: maxval 0");
  if (!plan.plain) s.EndOfHeader();
  CheckData(s, plan);
  return plan;
}

// The rows of a raw file, top to bottom, each read where the file keeps it.
class PnmRowSource : public LayoutRowSource {
 public:
  PnmRowSource(std::shared_ptr<const SourceBytes> source, const Plan& plan)
      : LayoutRowSource(plan.g.width, plan.g.height, PlanLayout(plan), PlanPalette(plan)),
        source_(std::move(source)), plan_(plan),
        scale_(plan.kind == Plan::kSamples ? ScaleTable(plan.g) : std::vector<uint16_t>()),
        row_(static_cast<size_t>(RawRowBytes(plan))) {}
  bool EndedEarly() const override { return false; }

 protected:
  int ReadLayoutRows(uint8_t* const* rows, int count) override {
    for (int r = 0; r < count; ++r, ++y_) {
      if (!source_->ReadAt(RawRowAt(plan_, y_), row_.data(), row_.size()))
        throw ImageError("netpbm: pixel data cut short");
      RawRow(plan_, scale_, row_.data(), rows[r]);
    }
    return count;
  }

 private:
  std::shared_ptr<const SourceBytes> source_;
  Plan plan_;
  std::vector<uint16_t> scale_;
  std::vector<uint8_t> row_;
  int y_ = 0;
};

}  // namespace

DecodedImage DecodePnm(Bytes d) {
  const Plan plan = ReadPlan(d, d.size());
  DecodedImage im;
  im.Allocate(plan.g.width, plan.g.height, PlanLayout(plan));
  if (plan.kind == Plan::kBitmap) im.palette[1] = {255, 255, 255, 255};
  if (!plan.plain) {
    const std::vector<uint16_t> scale = plan.kind == Plan::kSamples ? ScaleTable(plan.g) : std::vector<uint16_t>();
    for (int y = 0; y < im.height; ++y) RawRow(plan, scale, d.data() + RawRowAt(plan, y), im.Row(y));
    return im;
  }
  // Plain text: numbers or bits one after the other.
  Scanner s(d, plan.data_at, d.size());
  if (plan.kind == Plan::kBitmap) {
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) im.Row(y)[x] = static_cast<uint8_t>(s.Bit() ? 0 : 1);
    return im;
  }
  const std::vector<uint16_t> scale = ScaleTable(plan.g);
  for (int y = 0; y < im.height; ++y)
    SampleRow(plan.g, scale, [&] { return s.Number(UINT32_MAX >> 1, "sample"); }, im.Row(y));
  return im;
}

std::unique_ptr<RowSource> OpenPnmRows(std::shared_ptr<const SourceBytes> source) {
  try {
    // The header from the file's start: one that runs past it fails to parse here and loads whole.
    const std::vector<uint8_t> head = source->Head(kHeadBytes);
    const Plan plan = ReadPlan(head, source->Size());
    if (plan.plain) return nullptr;  // text is read number by number: loaded whole
    return std::make_unique<PnmRowSource>(std::move(source), plan);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace ravlo
