// JPEG 2000 through OpenJPEG, from memory: a JP2 file (signature box) or a bare code stream (0xFF4FFF51).
// One component gives Gray8, two A8Gray8, three R8G8B8, four or more A8R8G8B8 (the fourth taken as alpha);
// YCC and CMYK colour spaces are turned into RGB. Every sample is scaled to 8 bits, signed samples shifted
// to unsigned first; subsampled components are stretched to the full size (nearest sample).
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

struct MemoryStream {
  Bytes data;
  size_t pos = 0;
  std::string last_error;
};

OPJ_SIZE_T Read(void* out, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (s->pos >= s->data.size()) return static_cast<OPJ_SIZE_T>(-1);  // the end of the stream
  const size_t count = std::min<size_t>(n, s->data.size() - s->pos);
  std::memcpy(out, s->data.data() + s->pos, count);
  s->pos += count;
  return count;
}

OPJ_OFF_T Skip(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (n < 0) {
    const size_t back = std::min<size_t>(static_cast<size_t>(-n), s->pos);
    s->pos -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  const size_t forward = std::min<size_t>(static_cast<size_t>(n), s->data.size() - std::min(s->pos, s->data.size()));
  s->pos += forward;
  return static_cast<OPJ_OFF_T>(forward);
}

OPJ_BOOL Seek(OPJ_OFF_T to, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (to < 0 || static_cast<uint64_t>(to) > s->data.size()) return OPJ_FALSE;
  s->pos = static_cast<size_t>(to);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}
void KeepError(const char* text, void* user) {
  std::string& e = static_cast<MemoryStream*>(user)->last_error;
  if (!e.empty() || !text) return;
  try {
    e = text;
  } catch (...) {  // nothing may leave a callback
  }
  while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
}

struct CodecFree {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamFree {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageFree {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

[[noreturn]] void Fail(const MemoryStream& s, const char* what) {
  throw ImageError(std::string("JPEG 2000: ") + what + (s.last_error.empty() ? "" : " (" + s.last_error + ")"));
}

// Reads one component at full-image position (x, y) as an 8-bit level.
class Channel {
 public:
  Channel(const opj_image_t& image, const opj_image_comp_t& c) : c_(c) {
    if (!c.data || c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0) throw ImageError("JPEG 2000: empty component");
    if (c.prec == 0 || c.prec > 31) throw ImageError("JPEG 2000: unsupported sample precision");
    max_ = (int64_t{1} << c.prec) - 1;
    offset_ = c.sgnd ? int64_t{1} << (c.prec - 1) : 0;
    // Column and row of the component's sample at each column and row of the image.
    columns_.resize(image.x1 - image.x0);
    for (size_t x = 0; x < columns_.size(); ++x) columns_[x] = Index(image.x0 + x, c.dx, c.x0, c.w);
    rows_.resize(image.y1 - image.y0);
    for (size_t y = 0; y < rows_.size(); ++y) rows_[y] = Index(image.y0 + y, c.dy, c.y0, c.h);
    if (c.prec <= 16) {
      levels_.resize(static_cast<size_t>(max_) + 1);
      for (int64_t v = 0; v <= max_; ++v) levels_[v] = Scale(v);
    }
  }

  int64_t Raw(size_t x, size_t y) const {
    int64_t v = int64_t{c_.data[static_cast<size_t>(rows_[y]) * c_.w + columns_[x]]} + offset_;
    return std::clamp<int64_t>(v, 0, max_);
  }
  // The sample scaled to 0..255, to the nearest level.
  uint8_t Level(size_t x, size_t y) const {
    const int64_t v = Raw(x, y);
    return levels_.empty() ? Scale(v) : levels_[v];
  }
  // The sample as a fraction 0..1; a colour difference as a fraction centred on the middle of its range.
  double Fraction(size_t x, size_t y) const { return static_cast<double>(Raw(x, y)) / max_; }
  double Difference(size_t x, size_t y) const { return static_cast<double>(Raw(x, y) - (max_ + 1) / 2) / max_; }

 private:
  uint8_t Scale(int64_t v) const { return static_cast<uint8_t>((v * 255 + max_ / 2) / max_); }
  static uint32_t Index(uint64_t position, uint32_t step, uint32_t origin, uint32_t size) {
    const uint64_t i = position / step;
    return static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(i) - origin, 0, size - 1));
  }

  const opj_image_comp_t& c_;
  int64_t max_ = 1, offset_ = 0;
  std::vector<uint32_t> columns_, rows_;
  std::vector<uint8_t> levels_;  // Scale of every sample value, for up to 16 bits
};

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L)); }

}  // namespace

DecodedImage DecodeJpeg2000(Bytes data) {
  static const uint8_t kJp2[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
  static const uint8_t kJ2k[] = {0xFF, 0x4F, 0xFF, 0x51};
  OPJ_CODEC_FORMAT format;
  if (data.size() >= sizeof kJp2 && std::memcmp(data.data(), kJp2, sizeof kJp2) == 0) format = OPJ_CODEC_JP2;
  else if (data.size() >= sizeof kJ2k && std::memcmp(data.data(), kJ2k, sizeof kJ2k) == 0) format = OPJ_CODEC_J2K;
  else throw ImageError("JPEG 2000: no JP2 signature or code stream marker");

  MemoryStream input{data, 0, {}};
  std::unique_ptr<opj_stream_t, StreamFree> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
  if (!stream) throw ImageError("JPEG 2000: out of memory");
  opj_stream_set_user_data(stream.get(), &input, nullptr);
  opj_stream_set_user_data_length(stream.get(), data.size());
  opj_stream_set_read_function(stream.get(), Read);
  opj_stream_set_skip_function(stream.get(), Skip);
  opj_stream_set_seek_function(stream.get(), Seek);

  std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(format));
  if (!codec) throw ImageError("JPEG 2000: out of memory");
  opj_set_info_handler(codec.get(), Quiet, nullptr);
  opj_set_warning_handler(codec.get(), Quiet, nullptr);
  opj_set_error_handler(codec.get(), KeepError, &input);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) Fail(input, "cannot set up the decoder");

  opj_image_t* raw = nullptr;
  const OPJ_BOOL header_ok = opj_read_header(stream.get(), codec.get(), &raw);
  std::unique_ptr<opj_image_t, ImageFree> image(raw);
  if (!header_ok || !image) Fail(input, "cannot read the header");
  if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0 || !image->comps)
    Fail(input, "empty image");
  const int64_t width = int64_t{image->x1} - image->x0, height = int64_t{image->y1} - image->y0;
  const uint32_t comps = image->numcomps;
  // The library keeps one 32-bit sample per component and pixel while decoding.
  CheckImageSize(width, height, 4);
  CheckImageSize(width, height, int64_t{4} * comps);

  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
    Fail(input, "cannot decode the image");

  // A bare code stream does not name its colour space; three components with subsampled colour differences
  // are luma and chroma (OpenJPEG's own tools and Pillow read them so too).
  const opj_image_comp_t* c = image->comps;
  const bool chroma_subsampled = comps == 3 && c[0].dx == 1 && c[0].dy == 1 && (c[1].dx > 1 || c[1].dy > 1) &&
                                 c[1].dx == c[2].dx && c[1].dy == c[2].dy;
  const bool unnamed = image->color_space == OPJ_CLRSPC_UNSPECIFIED || image->color_space == OPJ_CLRSPC_UNKNOWN;
  const bool ycc = ((image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC) && comps >= 3) ||
                   (unnamed && chroma_subsampled);
  const bool cmyk = image->color_space == OPJ_CLRSPC_CMYK && comps >= 4;
  Layout layout = Layout::A8R8G8B8;
  if (comps == 1) layout = Layout::Gray8;
  else if (comps == 2) layout = Layout::A8Gray8;
  else if (comps == 3 || cmyk) layout = Layout::R8G8B8;
  std::vector<Channel> ch;
  ch.reserve(4);
  for (uint32_t i = 0; i < std::min<uint32_t>(comps, 4); ++i) ch.emplace_back(*image, image->comps[i]);

  DecodedImage out;
  out.Allocate(static_cast<int>(width), static_cast<int>(height), layout);
  const int bpp = BytesPerPixel(layout);
  for (int y = 0; y < out.height; ++y) {
    uint8_t* row = out.Row(y);
    for (int x = 0; x < out.width; ++x) {
      uint8_t* p = row + x * bpp;
      if (comps <= 2) {
        p[0] = ch[0].Level(x, y);
        if (comps == 2) p[1] = ch[1].Level(x, y);
        continue;
      }
      uint8_t r, g, b;
      if (ycc) {
        const double luma = ch[0].Fraction(x, y), cb = ch[1].Difference(x, y), cr = ch[2].Difference(x, y);
        r = ToByte(luma + 1.402 * cr);
        g = ToByte(luma - 0.344136 * cb - 0.714136 * cr);
        b = ToByte(luma + 1.772 * cb);
      } else if (cmyk) {
        const double k = 1.0 - ch[3].Fraction(x, y);
        r = ToByte((1.0 - ch[0].Fraction(x, y)) * k);
        g = ToByte((1.0 - ch[1].Fraction(x, y)) * k);
        b = ToByte((1.0 - ch[2].Fraction(x, y)) * k);
      } else {
        r = ch[0].Level(x, y), g = ch[1].Level(x, y), b = ch[2].Level(x, y);
      }
      p[0] = b, p[1] = g, p[2] = r;
      if (layout == Layout::A8R8G8B8) p[3] = ch[3].Level(x, y);
    }
  }
  return out;
}

}  // namespace ravlo
