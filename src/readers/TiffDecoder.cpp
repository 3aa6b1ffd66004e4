// TIFF through libtiff, from memory: the first page. Plain strip images keep their natural layout (grey of
// 1 to 8 bits, bilevel and fax pages included, as Gray8; palette as Index8; 8-bit RGB as R8G8B8; 8-bit RGB
// with alpha as A8R8G8B8); everything else (16-bit, CMYK, YCbCr, old-style JPEG, tiles, separate planes,
// flipped orientations, ...) goes through libtiff's RGBA reader, turned top-left, and gives R8G8B8, or
// A8R8G8B8 when the file has an alpha sample.
//
// Floating-point samples (32 or 64 bits; grey or RGB, with or without alpha, in strips) keep their values
// in the float layouts R32F, B32G32R32F and A32B32G32R32F; the copy rule maps 0..1 to 0..255.
//
// A8R8G8B8 carries straight (not premultiplied) colour, like the other decoders: premultiplied samples are
// divided back by their alpha. libtiff's messages are silenced; its errors stay failures.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"
#include "readers/RowSource.h"

namespace ravlo {

namespace {

struct MemoryFile {
  Bytes data;
  uint64_t pos = 0;
  std::string last_error;
};

tmsize_t Read(thandle_t h, void* out, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  if (size <= 0 || f->pos >= f->data.size()) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), f->data.size() - f->pos);
  std::memcpy(out, f->data.data() + f->pos, n);
  f->pos += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }

toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->data.size() : 0;
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  f->pos = base + offset;
  return f->pos;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<MemoryFile*>(h)->data.size(); }

int Map(thandle_t h, void** base, toff_t* size) {
  auto* f = static_cast<MemoryFile*>(h);
  *base = const_cast<uint8_t*>(f->data.data());  // libtiff only reads a file opened for reading
  *size = f->data.size();
  return 1;
}

void Unmap(thandle_t, void*, toff_t) {}

int KeepError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  try {
    static_cast<MemoryFile*>(user)->last_error = std::string(module ? module : "") + ": " + text;
  } catch (...) {  // nothing may leave a callback
  }
  return 1;  // handled: nothing is printed
}

int DropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

[[noreturn]] void Fail(const MemoryFile& f, const char* what) {
  throw ImageError(std::string("TIFF: ") + what + (f.last_error.empty() ? "" : " (" + f.last_error + ")"));
}

template <typename T>
T Field(TIFF* tif, ttag_t tag, T fallback) {
  T value = fallback;
  if (!TIFFGetFieldDefaulted(tif, tag, &value)) return fallback;
  return value;
}

uint8_t Unpremultiply(unsigned c, unsigned a) {
  if (a == 0) return 0;
  return static_cast<uint8_t>(std::min(255u, (c * 255 + a / 2) / a));
}

// The layouts read strip by strip as stored; Layout::X8R8G8B8 stands for "none of them".
struct NaturalPlan {
  Layout layout = Layout::X8R8G8B8;
  int bits = 8;  // per sample: grey and palette images may have 1, 2 or 4
  bool min_is_white = false;
  bool associated_alpha = false;
};

NaturalPlan PlanNatural(TIFF* tif) {
  NaturalPlan plan;
  if (TIFFIsTiled(tif)) return plan;
  const uint16_t spp = Field<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  const uint16_t bps = Field<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
  const uint16_t format = Field<uint16_t>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  const uint16_t planar = Field<uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const uint16_t orientation = Field<uint16_t>(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  const uint16_t compression = Field<uint16_t>(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  uint16_t photometric = 0;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return plan;
  if ((format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID) || orientation != ORIENTATION_TOPLEFT ||
      compression == COMPRESSION_OJPEG || (spp > 1 && planar != PLANARCONFIG_CONTIG))
    return plan;

  uint16_t extra_count = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  const bool small_bits = bps == 1 || bps == 2 || bps == 4 || bps == 8;

  if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && spp == 1 && small_bits) {
    plan.layout = Layout::Gray8;
    plan.bits = bps;
    plan.min_is_white = photometric == PHOTOMETRIC_MINISWHITE;
  } else if (photometric == PHOTOMETRIC_PALETTE && spp == 1 && small_bits) {
    plan.layout = Layout::Index8;
    plan.bits = bps;
  } else if (photometric == PHOTOMETRIC_RGB && bps == 8 && spp == 3) {
    plan.layout = Layout::R8G8B8;
  } else if (photometric == PHOTOMETRIC_RGB && bps == 8 && spp == 4 && extra_count == 1 && extra &&
             (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA)) {
    plan.layout = Layout::A8R8G8B8;
    plan.associated_alpha = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  return plan;
}

void ReadPalette(TIFF* tif, const MemoryFile& f, int bits, std::vector<PaletteEntryA>& palette) {
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) Fail(f, "palette image without a colour map");
  const int count = 1 << bits;
  // Old writers stored 8-bit colour maps; a map with no value above 255 is taken as one (as libtiff does).
  const bool eight_bit = std::all_of(r, r + count, [](uint16_t v) { return v < 256; }) &&
                         std::all_of(g, g + count, [](uint16_t v) { return v < 256; }) &&
                         std::all_of(b, b + count, [](uint16_t v) { return v < 256; });
  auto level = [&](uint16_t v) { return static_cast<uint8_t>(eight_bit ? v : v >> 8); };
  for (int i = 0; i < count; ++i) palette[i] = {level(r[i]), level(g[i]), level(b[i]), 255};
}

// Turns one stored row into the layout's row; `s` and `row` may be the same memory (8-bit samples).
void ConvertRow(const NaturalPlan& plan, const uint8_t* s, uint32_t width, uint8_t* row) {
  switch (plan.layout) {
    case Layout::Gray8:
    case Layout::Index8: {
      const int per_byte = 8 / plan.bits, mask = (1 << plan.bits) - 1;
      for (uint32_t x = 0; x < width; ++x) {
        const int shift = 8 - plan.bits * (static_cast<int>(x % per_byte) + 1);
        unsigned v = (s[x / per_byte] >> shift) & mask;
        if (plan.layout == Layout::Gray8) {
          v = v * 255 / mask;  // 1, 2 and 4-bit levels spread over 0..255
          if (plan.min_is_white) v = 255 - v;
        }
        row[x] = static_cast<uint8_t>(v);
      }
      break;
    }
    case Layout::R8G8B8:
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t r = s[3 * x], g = s[3 * x + 1], b = s[3 * x + 2];
        row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
      }
      break;
    default:  // A8R8G8B8
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t r = s[4 * x], g = s[4 * x + 1], b = s[4 * x + 2], a = s[4 * x + 3];
        uint8_t* q = row + 4 * x;
        if (plan.associated_alpha) {
          q[0] = Unpremultiply(b, a), q[1] = Unpremultiply(g, a), q[2] = Unpremultiply(r, a);
        } else {
          q[0] = b, q[1] = g, q[2] = r;
        }
        q[3] = a;
      }
  }
}

// The strips of a natural image, read one after the other. A damaged strip keeps what was decoded of it,
// the rest of it left as zero bytes, and the other strips still load: the same result as libtiff's own RGBA
// reader and converters give.
class NaturalStrips {
 public:
  NaturalStrips(TIFF* tif, const MemoryFile& f, const NaturalPlan& plan, uint32_t width, uint32_t height)
      : tif_(tif), plan_(plan), width_(width), height_(height) {
    const size_t stride = static_cast<size_t>(width) * BytesPerPixel(plan.layout);
    const size_t packed = (stride * plan.bits + 7) / 8;
    line_ = TIFFScanlineSize(tif);
    if (line_ <= 0 || static_cast<size_t>(line_) < packed) Fail(f, "unexpected scanline size");
    rows_per_strip_ = std::clamp<uint32_t>(Field<uint32_t>(tif, TIFFTAG_ROWSPERSTRIP, height), 1, height);
    in_place_ = static_cast<size_t>(line_) == stride;
  }
  uint32_t RowsPerStrip() const { return rows_per_strip_; }
  // Rows stored as they are kept can be decoded straight into the image and converted where they lie.
  bool InPlace() const { return in_place_; }
  size_t StripBytes() const { return CheckByteCount(int64_t{line_} * rows_per_strip_); }

  // The strip that starts at row `top`, decoded into `buffer` (StripBytes(), or the image's rows from `top`
  // when InPlace()); its rows converted into rows[0..], which may be the buffer's own.
  void Read(uint32_t top, uint8_t* buffer, uint8_t* const* rows) const {
    const uint32_t count = std::min(rows_per_strip_, height_ - top);
    const tmsize_t want = line_ * static_cast<tmsize_t>(count);
    std::fill(buffer, buffer + want, 0);
    TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, top, 0), buffer, want);
    for (uint32_t r = 0; r < count; ++r) ConvertRow(plan_, buffer + static_cast<size_t>(line_) * r, width_, rows[r]);
  }

 private:
  TIFF* tif_;
  NaturalPlan plan_;
  uint32_t width_, height_;
  tmsize_t line_ = 0;
  uint32_t rows_per_strip_ = 1;
  bool in_place_ = false;
};

DecodedImage ReadNatural(TIFF* tif, const MemoryFile& f, const NaturalPlan& plan, uint32_t width, uint32_t height) {
  DecodedImage out;
  out.Allocate(static_cast<int>(width), static_cast<int>(height), plan.layout);
  if (plan.layout == Layout::Index8) ReadPalette(tif, f, plan.bits, out.palette);

  const NaturalStrips strips(tif, f, plan, width, height);
  std::vector<uint8_t> strip(strips.InPlace() ? 0 : strips.StripBytes());
  std::vector<uint8_t*> rows(strips.RowsPerStrip());
  for (uint32_t top = 0; top < height; top += strips.RowsPerStrip()) {
    for (uint32_t r = 0; r < rows.size() && top + r < height; ++r) rows[r] = out.Row(static_cast<int>(top + r));
    strips.Read(top, strips.InPlace() ? out.Row(static_cast<int>(top)) : strip.data(), rows.data());
  }
  return out;
}

// Floating-point samples in strips, one sample after the other; the float layout for their channels, or
// Layout::X8R8G8B8 for "not such an image".
Layout FloatLayout(TIFF* tif) {
  const uint16_t spp = Field<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  const uint16_t bps = Field<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
  const uint16_t format = Field<uint16_t>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  const uint16_t planar = Field<uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const uint16_t orientation = Field<uint16_t>(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  uint16_t photometric = 0;
  if (format != SAMPLEFORMAT_IEEEFP || (bps != 32 && bps != 64) || TIFFIsTiled(tif) ||
      orientation != ORIENTATION_TOPLEFT || (spp > 1 && planar != PLANARCONFIG_CONTIG) ||
      !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
    return Layout::X8R8G8B8;
  if (photometric == PHOTOMETRIC_MINISBLACK && spp == 1) return Layout::R32F;
  if (photometric == PHOTOMETRIC_MINISBLACK && spp == 2) return Layout::A32B32G32R32F;
  if (photometric == PHOTOMETRIC_RGB && spp == 3) return Layout::B32G32R32F;
  if (photometric == PHOTOMETRIC_RGB && spp == 4) return Layout::A32B32G32R32F;
  return Layout::X8R8G8B8;
}

DecodedImage ReadFloat(TIFF* tif, const MemoryFile& f, Layout layout, uint32_t width, uint32_t height) {
  const unsigned spp = Field<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  const unsigned bytes = Field<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1) / 8;
  DecodedImage out;
  out.Allocate(static_cast<int>(width), static_cast<int>(height), layout);
  const tmsize_t line = TIFFScanlineSize(tif);
  if (line <= 0 || static_cast<uint64_t>(line) < uint64_t{width} * spp * bytes) Fail(f, "unexpected scanline size");
  const uint32_t rows_per_strip = std::clamp<uint32_t>(Field<uint32_t>(tif, TIFFTAG_ROWSPERSTRIP, height), 1, height);
  std::vector<uint8_t> strip(CheckByteCount(int64_t{line} * rows_per_strip));
  // libtiff gives the samples in the machine's byte order.
  auto sample = [&](const uint8_t* p) {
    if (bytes == 4) {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    double v;
    std::memcpy(&v, p, 8);
    return static_cast<float>(v);
  };
  const unsigned out_channels = BytesPerPixel(layout) / 4;
  for (uint32_t top = 0; top < height; top += rows_per_strip) {
    const uint32_t rows = std::min(rows_per_strip, height - top);
    const tmsize_t want = line * static_cast<tmsize_t>(rows);
    std::fill(strip.begin(), strip.begin() + want, 0);
    TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, top, 0), strip.data(), want);
    for (uint32_t r = 0; r < rows; ++r) {
      const uint8_t* s = strip.data() + static_cast<size_t>(line) * r;
      uint8_t* row = out.Row(static_cast<int>(top + r));
      for (uint32_t x = 0; x < width; ++x) {
        float v[4];
        for (unsigned c = 0; c < spp; ++c) v[c] = sample(s + (static_cast<size_t>(x) * spp + c) * bytes);
        if (spp == 2) v[3] = v[1], v[1] = v[2] = v[0];  // grey and alpha
        std::memcpy(row + static_cast<size_t>(x) * out_channels * 4, v, out_channels * 4);
      }
    }
  }
  return out;
}

DecodedImage ReadThroughRgba(TIFF* tif, MemoryFile& f) {
  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif, message)) throw ImageError(std::string("TIFF: ") + message);
  TIFFRGBAImage img;
  // Not stopping at a damaged strip or tile: the rest of the picture still loads.
  if (!TIFFRGBAImageBegin(&img, tif, 0, message)) throw ImageError(std::string("TIFF: ") + message);
  struct Ender {
    TIFFRGBAImage* img;
    ~Ender() { TIFFRGBAImageEnd(img); }
  } ender{&img};
  img.req_orientation = ORIENTATION_TOPLEFT;

  DecodedImage out;
  out.Allocate(static_cast<int>(img.width), static_cast<int>(img.height), Layout::A8R8G8B8);
  // libtiff fills the buffer with one packed 32-bit value per pixel: red in the low byte, alpha in the high.
  if (!TIFFRGBAImageGet(&img, reinterpret_cast<uint32_t*>(out.pixels.data()), img.width, img.height))
    Fail(f, "cannot read the image data");

  // libtiff hands out alpha premultiplied, also for unassociated alpha.
  const bool alpha = img.alpha != 0;
  const size_t count = static_cast<size_t>(out.width) * out.height;
  uint8_t* p = out.pixels.data();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t r = p[4 * i], g = p[4 * i + 1], b = p[4 * i + 2], a = p[4 * i + 3];
    if (alpha) {
      p[4 * i] = Unpremultiply(b, a), p[4 * i + 1] = Unpremultiply(g, a), p[4 * i + 2] = Unpremultiply(r, a);
    } else {
      // Packs to three bytes in place: the write position never passes the read position.
      p[3 * i] = b, p[3 * i + 1] = g, p[3 * i + 2] = r;
    }
  }
  if (!alpha) {
    out.layout = Layout::R8G8B8;
    out.pixels.resize(count * 3);
    out.pixels.shrink_to_fit();
  }
  return out;
}

// A TIFF file opened from memory at its first page, with its size read and checked.
struct OpenTiff {
  MemoryFile file;
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options;
  std::unique_ptr<TIFF, TiffCloser> tif;  // closed before the file and options go
  uint32_t width = 0, height = 0;
};

std::unique_ptr<OpenTiff> Open(Bytes data) {
  // Messages that reach libtiff's process-wide handlers (from code paths without a file) stay silent too.
  static std::once_flag silenced;
  std::call_once(silenced, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });

  auto t = std::make_unique<OpenTiff>();
  t->file = MemoryFile{data, 0, {}};
  t->options.reset(TIFFOpenOptionsAlloc());
  if (!t->options) throw ImageError("TIFF: out of memory");
  TIFFOpenOptionsSetMaxSingleMemAlloc(t->options.get(), static_cast<tmsize_t>(CurrentLimits().max_bytes));
  TIFFOpenOptionsSetErrorHandlerExtR(t->options.get(), KeepError, &t->file);
  TIFFOpenOptionsSetWarningHandlerExtR(t->options.get(), DropWarning, &t->file);

  t->tif.reset(TIFFClientOpenExt("memory", "r", &t->file, Read, Write, Seek, Close, Size, Map, Unmap, t->options.get()));
  if (!t->tif) Fail(t->file, "not a readable TIFF file");
  if (!TIFFGetField(t->tif.get(), TIFFTAG_IMAGEWIDTH, &t->width) || !TIFFGetField(t->tif.get(), TIFFTAG_IMAGELENGTH, &t->height))
    Fail(t->file, "no image size");
  CheckImageSize(t->width, t->height, 4);
  return t;
}

// A natural image's rows, strip by strip: one strip is held at a time.
class TiffRowSource : public LayoutRowSource {
 public:
  TiffRowSource(std::unique_ptr<OpenTiff> t, const NaturalPlan& plan, std::vector<PaletteEntryA> palette)
      : LayoutRowSource(static_cast<int>(t->width), static_cast<int>(t->height), plan.layout, std::move(palette)),
        t_(std::move(t)), strips_(t_->tif.get(), t_->file, plan, t_->width, t_->height),
        row_bytes_(static_cast<size_t>(t_->width) * BytesPerPixel(plan.layout)),
        buffer_(strips_.StripBytes()), rows_(static_cast<size_t>(row_bytes_) * strips_.RowsPerStrip()) {}
  bool EndedEarly() const override { return false; }

 protected:
  int ReadLayoutRows(uint8_t* const* rows, int count) override {
    for (int r = 0; r < count; ++r, ++y_) {
      if (!started_ || y_ >= top_ + strips_.RowsPerStrip()) {
        started_ = true;
        top_ = y_;
        std::vector<uint8_t*> strip_rows(strips_.RowsPerStrip());
        for (size_t i = 0; i < strip_rows.size(); ++i) strip_rows[i] = rows_.data() + i * row_bytes_;
        strips_.Read(top_, buffer_.data(), strip_rows.data());
      }
      std::memcpy(rows[r], rows_.data() + (y_ - top_) * row_bytes_, row_bytes_);
    }
    return count;
  }

 private:
  std::unique_ptr<OpenTiff> t_;
  NaturalStrips strips_;
  size_t row_bytes_;
  std::vector<uint8_t> buffer_;  // the strip as stored
  std::vector<uint8_t> rows_;    // its rows in the layout
  uint32_t y_ = 0;
  uint32_t top_ = 0;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<RowSource> OpenTiffRows(Bytes data) {
  try {
    std::unique_ptr<OpenTiff> t = Open(data);
    // Floating-point samples and everything that goes through libtiff's RGBA reader (tiles, turned pages,
    // 16-bit, CMYK, YCbCr, ...) load whole.
    if (FloatLayout(t->tif.get()) != Layout::X8R8G8B8) return nullptr;
    const NaturalPlan plan = PlanNatural(t->tif.get());
    if (plan.layout == Layout::X8R8G8B8) return nullptr;
    CheckImageSize(t->width, t->height, BytesPerPixel(plan.layout));
    std::vector<PaletteEntryA> palette;
    if (plan.layout == Layout::Index8) {
      palette.assign(256, PaletteEntryA{0, 0, 0, 255});
      ReadPalette(t->tif.get(), t->file, plan.bits, palette);
    }
    return std::make_unique<TiffRowSource>(std::move(t), plan, std::move(palette));
  } catch (const std::exception&) {
    return nullptr;
  }
}

DecodedImage DecodeTiff(Bytes data) {
  const std::unique_ptr<OpenTiff> t = Open(data);
  TIFF* tif = t->tif.get();
  const Layout float_layout = FloatLayout(tif);
  if (float_layout != Layout::X8R8G8B8) return ReadFloat(tif, t->file, float_layout, t->width, t->height);
  const NaturalPlan plan = PlanNatural(tif);
  if (plan.layout != Layout::X8R8G8B8) return ReadNatural(tif, t->file, plan, t->width, t->height);
  return ReadThroughRgba(tif, t->file);
}

}  // namespace ravlo
