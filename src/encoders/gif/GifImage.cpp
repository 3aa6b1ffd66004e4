/*
 * Builds a GIF from a bitmap and writes it out as bytes. TGIFImage::Assign makes one frame holding
 * palette indexes and a local colour table; SaveToStream then writes header, frames and trailer in
 * file order. The items read shared facts back through image_: the settings, the version and the
 * largest table size. The header depends on the frames, so Assign must come before SaveToStream.
 */
#include "encoders/gif/GifImage.h"

#include <algorithm>

#include "encoders/gif/ColorReduction.h"
#include "encoders/gif/GifCoders.h"

namespace ravlo::gif {

namespace {
// Low byte first, as GIF stores its words: 640 goes out as 0x80 0x02. Only the low 16 bits are
// kept.
void PutWord(FileBytes& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
}  // namespace

// ---- colour tables ----

int TGIFColorMap::BitsPerPixel() const {
  if (entries.empty()) return 0;
  int b = 1;
  while ((1 << b) < Count()) ++b;
  return b;
}

void TGIFColorMap::SaveToStream(FileBytes& out) const {
  for (const PaletteEntry& e : entries) {
    out.push_back(e.r);
    out.push_back(e.g);
    out.push_back(e.b);
  }
  // Five entries take 3 bits, so three black ones (9 bytes) follow. An empty table would still get
  // one, so both callers test Count() first.
  out.insert(out.end(), 3 * static_cast<size_t>((1 << BitsPerPixel()) - Count()), 0);
}

// ---- header ----

void TGIFHeader::SaveToStream(FileBytes& out) const {
  const char* version = nullptr;
  switch (image_.Version()) {
    case GifVersion::GIF87a: version = "GIF87a"; break;
    case GifVersion::GIF89a: version = "GIF89a"; break;
    // An image without frames ends here, before any byte is written.
    case GifVersion::Unknown: throw TGIFException("Unsupported GIF version");
  }
  out.insert(out.end(), version, version + 6);
  PutWord(out, screen_width);
  PutWord(out, screen_height);
  // Colour resolution and table size both come from the largest table of the file, b - 1 in 3 bits.
  const int largest = image_.MaxBitsPerPixel() - 1;
  // A 256-colour frame gives 8 - 1 = 7 and so 0x77; the top bit stays clear without a global
  // table.
  uint8_t packed = static_cast<uint8_t>(((largest & 7) << 4) | (largest & 7));
  if (global_colours.Count() > 0) packed |= 0x80;
  if (global_colours.sorted) packed |= 0x08;
  out.push_back(packed);
  out.push_back(background_index);
  out.push_back(aspect_ratio);
  if (packed & 0x80) global_colours.SaveToStream(out);
}

// ---- frame ----

GifVersion TGIFSubImage::Version() const {
  return local_colours.sorted ? GifVersion::GIF89a : GifVersion::GIF87a;
}

void TGIFSubImage::Assign(const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  width = bitmap.Width();
  height = bitmap.Height();
  const PixelFormat pf = bitmap.GetPixelFormat();
  if (!IsIndexed(pf)) {
    TIndexedImage reduced = ReduceToPalette(bitmap, image_.Settings().palette_kind, image_.Settings().dither);
    local_colours.entries = std::move(reduced.colour_table);
    pixels = std::move(reduced.pixels);
    return;
  }
  const Palette& palette = bitmap.Colors();
  local_colours.entries.assign(palette.begin(), palette.begin() + std::min<size_t>(palette.size(), 256));
  pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = bitmap.ScanLine(y);
    uint8_t* dst = pixels.data() + static_cast<size_t>(y) * width;
    switch (pf) {
      case PixelFormat::pf8bit: std::copy(src, src + width, dst); break;
      case PixelFormat::pf4bit:
        // The left pixel of a pair is in the high half: 0x3A gives 3, then 10.
        for (int x = 0; x < width; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        break;
      default:  // 1 bit, most significant bit first
        for (int x = 0; x < width; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    }
  }
}

void TGIFSubImage::SaveToStream(FileBytes& out) const {
  if (Empty()) return;
  out.push_back(0x2C);
  PutWord(out, left);
  PutWord(out, top);
  PutWord(out, width);
  PutWord(out, height);
  const bool has_table = local_colours.Count() > 0;
  const int b = has_table ? local_colours.BitsPerPixel() : image_.MaxBitsPerPixel();
  uint8_t descriptor = static_cast<uint8_t>(packed & 0x58);
  // A local table replaces packed altogether: 16 unsorted colours give 0x80 | 3 = 0x83.
  if (has_table) descriptor = static_cast<uint8_t>(0x80 | (local_colours.sorted ? 0x20 : 0) | ((b - 1) & 7));
  out.push_back(descriptor);
  if (has_table) local_colours.SaveToStream(out);
  // Counts the real entries, so with 5 of them an index of 6 throws although the padding gives it
  // a black entry.
  const int colour_count = has_table ? local_colours.Count() : 1 << b;
  WriteImageData(out, pixels.data(), pixels.size(), colour_count, b, image_.Settings().encoding);
}

// ---- image ----

TGIFImage::TGIFImage(const GifSettings& settings) : settings_(settings) {}

void TGIFImage::Clear() {
  images_.clear();
  header_.screen_width = header_.screen_height = 0;
  header_.global_colours = TGIFGlobalColorMap();
}

void TGIFImage::Assign(const TBitmap& bitmap) {
  Clear();
  auto frame = std::make_unique<TGIFSubImage>(*this);
  // The frame joins the image only after this succeeds; if the reduction throws, the image stays
  // cleared.
  frame->Assign(bitmap);
  header_.screen_width = std::max(header_.screen_width, frame->left + frame->width);
  header_.screen_height = std::max(header_.screen_height, frame->top + frame->height);
  images_.push_back(std::move(frame));
}

GifVersion TGIFImage::Version() const {
  GifVersion version = GifVersion::Unknown;
  for (const auto& frame : images_) {
    // Relies on the enumerators rising with the version; GIF89a is the highest, so the search can
    // stop there.
    version = std::max(version, frame->Version());
    if (version == GifVersion::GIF89a) break;
  }
  return version;
}

int TGIFImage::MaxBitsPerPixel() const {
  int b = header_.global_colours.BitsPerPixel();
  for (const auto& frame : images_) b = std::max(b, frame->local_colours.BitsPerPixel());
  return b;
}

// A frame can still throw after the header is written, so on failure out may hold part of a file.
void TGIFImage::SaveToStream(FileBytes& out) const {
  header_.SaveToStream(out);
  for (const auto& frame : images_) frame->SaveToStream(out);
  trailer_.SaveToStream(out);
}

}  // namespace ravlo::gif
