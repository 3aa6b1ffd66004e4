// PNG through libpng, from memory, in two forms: the natural layout of the file (the general reader) and
// blue, green, red, alpha with the colours as stored (the loading step's PNG path).
//
// libpng reports a fatal error by longjmp; the two library steps below are plain C-style functions with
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
#include "readers/ByteCursor.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

struct PngSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Bytes data;
  size_t pos = 0;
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

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
  PngSession& s = *static_cast<PngSession*>(png_get_io_ptr(png));
  if (length > s.data.size() - s.pos) {
    s.ended_early = true;
    png_error(png, "file ends early");
  }
  if (length > 0) std::memcpy(out, s.data.data() + s.pos, length);
  s.pos += length;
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
  png_set_read_fn(s.png, &s, ReadFromMemory);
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

// A file cut inside an IDAT chunk: a copy whose last chunk is shortened to the bytes present, with a
// matching CRC, so that libpng decodes the rows they hold before it finds the data short. Empty when the
// file does not end inside an IDAT chunk.
std::vector<uint8_t> ShortenCutIdat(Bytes data) {
  size_t pos = 8;
  while (data.size() - pos >= 8) {
    const uint32_t length = bytes::Be32(data, pos);
    const size_t present = data.size() - pos - 8;
    if (present < uint64_t{length} + 4) {
      if (std::memcmp(data.data() + pos + 4, "IDAT", 4) != 0) return {};
      const uint32_t kept = static_cast<uint32_t>(std::min<uint64_t>(present, length));
      std::vector<uint8_t> copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(pos + 8 + kept));
      for (int i = 0; i < 4; ++i) copy[pos + i] = static_cast<uint8_t>(kept >> (24 - 8 * i));
      const uint32_t crc = static_cast<uint32_t>(crc32(0, copy.data() + pos + 4, kept + 4));
      for (int i = 0; i < 4; ++i) copy.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
      return copy;
    }
    pos += 12 + static_cast<size_t>(length);
  }
  return {};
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

DecodedImage ReadPng(Bytes data, bool key_to_alpha) {
  auto s = std::make_unique<PngSession>();
  const std::vector<uint8_t> shortened = data.size() > 8 ? ShortenCutIdat(data) : std::vector<uint8_t>();
  s->data = shortened.empty() ? data : Bytes(shortened);
  s->ended_early = !shortened.empty();
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s.get(), OnError, OnWarning);
  if (!s->png) throw ImageError("PNG: out of memory");
  s->info = png_create_info_struct(s->png);
  if (!s->info) throw ImageError("PNG: out of memory");

  if (!ReadHeader(*s, key_to_alpha)) throw ImageError(std::string("PNG: ") + s->message);
  if (s->bit_depth != 8 && s->bit_depth != 16) throw ImageError("PNG: unexpected bit depth after expansion");

  DecodedImage out;
  out.Allocate(static_cast<int>(s->width), static_cast<int>(s->height), NaturalLayout(s->colour_type, s->bit_depth));
  const size_t stride = static_cast<size_t>(out.width) * BytesPerPixel(out.layout);
  if (s->row_bytes != stride) throw ImageError("PNG: unexpected row size");

  if (out.layout == Layout::Index8) {
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(s->png, s->info, &colours, &count) == PNG_INFO_PLTE)
      for (int i = 0; i < count && i < 256; ++i)
        out.palette[i] = {colours[i].red, colours[i].green, colours[i].blue, 255};
    png_bytep alphas = nullptr;
    int alpha_count = 0;
    if (png_get_tRNS(s->png, s->info, &alphas, &alpha_count, nullptr) == PNG_INFO_tRNS && alphas)
      for (int i = 0; i < alpha_count && i < 256; ++i) out.palette[i].a = alphas[i];
  }

  std::vector<png_bytep> rows(out.height);
  for (int y = 0; y < out.height; ++y) rows[y] = out.Row(y);
  const bool whole = ReadRows(*s, rows.data());
  if (!whole && !(s->ended_early && s->rows_done > 0)) throw ImageError(std::string("PNG: ") + s->message);
  out.ended_early = !whole;
  return out;
}

}  // namespace

DecodedImage DecodePng(Bytes data) { return ReadPng(data, true); }

// Grey and RGB files keep their transparency key unapplied, so they load fully opaque. An indexed file's
// palette does carry per-entry alphas, and a user who saved a logo with a transparent palette entry expects
// it to stay transparent: indexed files get their tRNS alphas.
DecodedImage DecodePngWithAlpha(Bytes data) {
  DecodedImage natural = ReadPng(data, false);
  if (natural.layout == Layout::A8R8G8B8) return natural;
  return ConvertLayout(natural, Layout::A8R8G8B8);
}

}  // namespace ravlo
