// PNG through libpng, in two forms: the natural layout of the file (the general reader) and blue, green, red,
// alpha with the colours as stored (the loading step's PNG path); as a whole image from memory, or row by
// row (RowSource.h) from memory or from the file itself.
//
// libpng reports a fatal error by longjmp; the library steps below are plain C-style functions with
// nothing to destroy between setjmp and the library, and C++ exceptions are thrown only outside them.
// Warnings are dropped.
//
// A file that ends early loads the rows decoded before its end; the rest stay zero (black, or transparent
// where there is alpha), as the rows that a truncated TIFF strip never delivers. Damaged data is still a
// failure, and so is a file that ends before its first row.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <zlib.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"
#include "readers/RowSource.h"

namespace ravlo {

namespace {

// The bytes libpng reads, from memory or from an open file, front to back. A file cut inside an IDAT chunk
// reads as a copy whose last chunk is shortened to the bytes present, with a matching CRC, so that libpng
// decodes the rows they hold before it finds the data short; the copy is never made, its bytes are served
// as they are asked for.
class PngInput {
 public:
  explicit PngInput(std::unique_ptr<const SourceBytes> bytes) : bytes_(std::move(bytes)), file_size_(bytes_->Size()) {
    FindCut();
  }

  bool Cut() const { return cut_; }
  // Reads the next `length` bytes; false, with nothing read, when fewer are left.
  bool Read(uint8_t* out, size_t length) {
    if (length > size_ - pos_) return false;
    for (size_t done = 0; done < length;) {
      const uint64_t at = pos_ + done;
      size_t n = length - done;
      if (cut_ && at >= cut_at_ && at < cut_at_ + 4) {  // the shortened length
        n = std::min<size_t>(n, cut_at_ + 4 - at);
        std::memcpy(out + done, patched_length_ + (at - cut_at_), n);
      } else if (cut_ && at >= cut_end_) {  // the CRC of the shortened chunk
        std::memcpy(out + done, crc_ + (at - cut_end_), n);
      } else {
        if (cut_ && at < cut_at_) n = std::min<size_t>(n, cut_at_ - at);
        if (cut_ && at >= cut_at_ + 4) n = std::min<size_t>(n, cut_end_ - at);
        if (!ReadFile(at, out + done, n)) return false;
      }
      done += n;
    }
    pos_ += length;
    return true;
  }

 private:
  // The file's own bytes [at, at + n), all present.
  bool ReadFile(uint64_t at, uint8_t* out, size_t n) { return bytes_->ReadAt(at, out, n); }
  uint32_t Be32At(uint64_t at) {
    uint8_t b[4];
    if (!ReadFile(at, b, 4)) return 0;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  }

  // Walks the chunks' headers for one that runs past the end of the file.
  void FindCut() {
    size_ = file_size_;
    if (file_size_ <= 8) return;
    uint64_t pos = 8;
    while (file_size_ - pos >= 8) {
      const uint32_t length = Be32At(pos);
      const uint64_t present = file_size_ - pos - 8;
      if (present < uint64_t{length} + 4) {
        uint8_t type[4];
        if (!ReadFile(pos + 4, type, 4) || std::memcmp(type, "IDAT", 4) != 0) return;
        const uint32_t kept = static_cast<uint32_t>(std::min<uint64_t>(present, length));
        uLong crc = crc32(0, type, 4);
        std::vector<uint8_t> buffer(std::min<size_t>(kept, size_t(1) << 16));
        for (uint64_t at = pos + 8, left = kept; left > 0;) {
          const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
          if (!ReadFile(at, buffer.data(), n)) return;
          crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
          at += n, left -= n;
        }
        for (int i = 0; i < 4; ++i) {
          patched_length_[i] = static_cast<uint8_t>(kept >> (24 - 8 * i));
          crc_[i] = static_cast<uint8_t>(static_cast<uint32_t>(crc) >> (24 - 8 * i));
        }
        cut_ = true;
        cut_at_ = pos;
        cut_end_ = pos + 8 + kept;
        size_ = cut_end_ + 4;
        return;
      }
      pos += 12 + static_cast<uint64_t>(length);
    }
  }

  std::unique_ptr<const SourceBytes> bytes_;
  uint64_t file_size_ = 0;
  uint64_t size_ = 0;  // as libpng sees it
  uint64_t pos_ = 0;
  bool cut_ = false;
  uint64_t cut_at_ = 0, cut_end_ = 0;  // the cut chunk's length field; the end of its kept data
  uint8_t patched_length_[4] = {}, crc_[4] = {};
};

struct PngSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngInput* input = nullptr;
  char message[200] = "";
  // The result of ReadHeader.
  png_uint_32 width = 0, height = 0;
  int colour_type = 0, bit_depth = 0;
  size_t row_bytes = 0;
  int passes = 1;
  // Set by the reader when the file ends early; rows_done counts the rows delivered so far.
  bool ended_early = false;
  size_t rows_done = 0;

  ~PngSession() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

PngSession& SessionOf(png_structp png) { return *static_cast<PngSession*>(png_get_error_ptr(png)); }

[[noreturn]] void OnError(png_structp png, png_const_charp text) {
  PngSession& s = SessionOf(png);
  std::snprintf(s.message, sizeof s.message, "%s", text ? text : "decoding failed");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadInput(png_structp png, png_bytep out, size_t length) {
  PngSession& s = *static_cast<PngSession*>(png_get_io_ptr(png));
  if (!s.input->Read(out, length)) {
    s.ended_early = true;
    png_error(png, "file ends early");
  }
}

// Chunks whose contents never reach the image; skipping them spares their decompression.
const png_byte kIgnoredChunks[] = {'i', 'C', 'C', 'P', '\0', 'i', 'T', 'X', 't', '\0', 's', 'P', 'L', 'T', '\0',
                                   't', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0', 'e', 'X', 'I', 'f', '\0'};

// Reads up to the image data and sets the transformations to the natural layout. A transparency key of a
// grey or RGB file becomes an alpha channel when key_to_alpha is set. Returns false after a library error.
bool ReadHeader(PngSession& s, bool key_to_alpha) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  const ImageLimits& limits = CurrentLimits();
  png_set_user_limits(s.png, static_cast<png_uint_32>(limits.max_side), static_cast<png_uint_32>(limits.max_side));
  png_set_chunk_malloc_max(s.png, 8u << 20);
  png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, sizeof kIgnoredChunks / 5);
  png_set_read_fn(s.png, &s, ReadInput);
  png_read_info(s.png, s.info);

  const int type = png_get_color_type(s.png, s.info);
  const int depth = png_get_bit_depth(s.png, s.info);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    if (depth < 8) png_set_packing(s.png);
  } else {
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (key_to_alpha && png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
    if (depth == 16) png_set_swap(s.png);
    else if (type & PNG_COLOR_MASK_COLOR) png_set_bgr(s.png);
  }
  s.passes = png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);

  s.width = png_get_image_width(s.png, s.info);
  s.height = png_get_image_height(s.png, s.info);
  s.colour_type = png_get_color_type(s.png, s.info);
  s.bit_depth = png_get_bit_depth(s.png, s.info);
  s.row_bytes = png_get_rowbytes(s.png, s.info);
  return true;
}

// Row by row (each pass of an interlaced file refines the rows in place), counting in s.rows_done.
bool ReadRows(PngSession& s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  for (int pass = 0; pass < s.passes; ++pass)
    for (png_uint_32 y = 0; y < s.height; ++y) {
      png_read_row(s.png, rows[y], nullptr);
      ++s.rows_done;
    }
  return true;
}

Layout NaturalLayout(int colour_type, int bit_depth) {
  const bool wide = bit_depth == 16;
  switch (colour_type) {
    case PNG_COLOR_TYPE_PALETTE: return Layout::Index8;
    case PNG_COLOR_TYPE_GRAY: return wide ? Layout::Gray16 : Layout::Gray8;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return wide ? Layout::A16Gray16 : Layout::A8Gray8;
    case PNG_COLOR_TYPE_RGB: return wide ? Layout::B16G16R16 : Layout::R8G8B8;
    case PNG_COLOR_TYPE_RGB_ALPHA: return wide ? Layout::A16B16G16R16 : Layout::A8R8G8B8;
  }
  throw ImageError("PNG: unknown colour type");
}

// One row of a file that is not interlaced, counted in s.rows_done.
bool ReadRow(PngSession& s, png_bytep row) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_row(s.png, row, nullptr);
  ++s.rows_done;
  return true;
}

// A session over `input` with the header read (see ReadHeader); throws ImageError when it cannot be.
std::unique_ptr<PngSession> OpenSession(PngInput& input, bool key_to_alpha) {
  auto s = std::make_unique<PngSession>();
  s->input = &input;
  s->ended_early = input.Cut();
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s.get(), OnError, OnWarning);
  if (!s->png) throw ImageError("PNG: out of memory");
  s->info = png_create_info_struct(s->png);
  if (!s->info) throw ImageError("PNG: out of memory");
  if (!ReadHeader(*s, key_to_alpha)) throw ImageError(std::string("PNG: ") + s->message);
  if (s->bit_depth != 8 && s->bit_depth != 16) throw ImageError("PNG: unexpected bit depth after expansion");
  return s;
}

// An indexed file's colours with their tRNS alphas (256 entries, the unused ones black and opaque).
void ReadPalette(PngSession& s, std::vector<PaletteEntryA>& palette) {
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(s.png, s.info, &colours, &count) == PNG_INFO_PLTE)
    for (int i = 0; i < count && i < 256; ++i) palette[i] = {colours[i].red, colours[i].green, colours[i].blue, 255};
  png_bytep alphas = nullptr;
  int alpha_count = 0;
  if (png_get_tRNS(s.png, s.info, &alphas, &alpha_count, nullptr) == PNG_INFO_tRNS && alphas)
    for (int i = 0; i < alpha_count && i < 256; ++i) palette[i].a = alphas[i];
}

DecodedImage ReadPng(Bytes data, bool key_to_alpha) {
  PngInput input(std::make_unique<SourceBytes>(data));
  const std::unique_ptr<PngSession> s = OpenSession(input, key_to_alpha);

  DecodedImage out;
  out.Allocate(static_cast<int>(s->width), static_cast<int>(s->height), NaturalLayout(s->colour_type, s->bit_depth));
  const size_t stride = static_cast<size_t>(out.width) * BytesPerPixel(out.layout);
  if (s->row_bytes != stride) throw ImageError("PNG: unexpected row size");
  if (out.layout == Layout::Index8) ReadPalette(*s, out.palette);

  std::vector<png_bytep> rows(out.height);
  for (int y = 0; y < out.height; ++y) rows[y] = out.Row(y);
  const bool whole = ReadRows(*s, rows.data());
  if (!whole && !(s->ended_early && s->rows_done > 0)) throw ImageError(std::string("PNG: ") + s->message);
  out.ended_early = !whole;
  return out;
}

// The rows of a file that is not interlaced, as ReadPng gives them: a file that ends early leaves the rest
// zero, damaged data fails.
class PngRowSource : public LayoutRowSource {
 public:
  PngRowSource(std::unique_ptr<PngInput> input, std::unique_ptr<PngSession> session, Layout layout,
               std::vector<PaletteEntryA> palette, Rule rule)
      : LayoutRowSource(static_cast<int>(session->width), static_cast<int>(session->height), layout,
                        std::move(palette), rule),
        input_(std::move(input)), s_(std::move(session)) {}

  bool EndedEarly() const override { return ended_; }

 protected:
  int ReadLayoutRows(uint8_t* const* rows, int count) override {
    for (int r = 0; r < count && !ended_; ++r) {
      if (ReadRow(*s_, rows[r])) continue;
      if (!(s_->ended_early && s_->rows_done > 0)) throw ImageError(std::string("PNG: ") + s_->message);
      ended_ = true;
    }
    return count;
  }

 private:
  std::unique_ptr<PngInput> input_;  // outlives the session that reads it
  std::unique_ptr<PngSession> s_;
  bool ended_ = false;
};

std::unique_ptr<RowSource> PngRowsOf(std::unique_ptr<PngInput> input, bool key_to_alpha, LayoutRowSource::Rule rule) {
  try {
    std::unique_ptr<PngSession> s = OpenSession(*input, key_to_alpha);
    // Each pass of an interlaced file refines rows already given: it loads whole.
    if (s->passes != 1) return nullptr;
    const Layout layout = NaturalLayout(s->colour_type, s->bit_depth);
    CheckImageSize(s->width, s->height, BytesPerPixel(layout));
    if (s->row_bytes != static_cast<size_t>(s->width) * BytesPerPixel(layout)) return nullptr;
    std::vector<PaletteEntryA> palette;
    if (layout == Layout::Index8) {
      palette.assign(256, PaletteEntryA{0, 0, 0, 255});
      ReadPalette(*s, palette);
    }
    return std::make_unique<PngRowSource>(std::move(input), std::move(s), layout, std::move(palette), rule);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

DecodedImage DecodePng(Bytes data) { return ReadPng(data, true); }

// Grey and RGB files keep their transparency key unapplied, so they load fully opaque. An indexed file's
// palette does carry per-entry alphas, and a user who saved a logo with a transparent palette entry expects
// it to stay transparent: indexed files get their tRNS alphas.
DecodedImage DecodePngWithAlpha(Bytes data) {
  DecodedImage natural = ReadPng(data, false);
  if (natural.layout == Layout::A8R8G8B8) return natural;
  DecodedImage converted = ConvertLayout(natural, Layout::A8R8G8B8);
  converted.ended_early = natural.ended_early;
  return converted;
}

}  // namespace ravlo

namespace ravlo {

std::unique_ptr<RowSource> OpenPngRows(Bytes data) {
  return PngRowsOf(std::make_unique<PngInput>(std::make_unique<SourceBytes>(data)), true,
                   LayoutRowSource::Rule::kCopyRule);
}

std::unique_ptr<RowSource> OpenPngSourceRows(const std::string& path) {
  std::unique_ptr<SourceBytes> file = SourceBytes::OpenFile(path);
  if (!file) return nullptr;
  return PngRowsOf(std::make_unique<PngInput>(std::move(file)), false, LayoutRowSource::Rule::kColoursOverBlack);
}

}  // namespace ravlo
