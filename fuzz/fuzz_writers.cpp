// Every writer over a small random image: the fuzz bytes choose the size (up to 64 x 64), the pixel format
// (1 to 32 bits, the indexed ones with a palette of their own or the default one), the pixels, each
// writer's options and the metadata the AVIF writer stores. Every writer must succeed (the icon writer may
// refuse in its own words, PCX modes other than the program's 4 may refuse a bitmap), and each file that
// one of our readers takes is read again and must have the image's size. Anything else aborts.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "FuzzCommon.h"
#include "encoders/Writers.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"

namespace {

using namespace ravlo;

// The fuzz bytes as a stream of choices; zeros once they run out.
class Choices {
 public:
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int Below(int n) { return static_cast<int>((Byte() | (Byte() << 8)) % n); }
  bool Flag() { return Byte() & 1; }
  std::string Text(size_t max) {
    std::string s(static_cast<size_t>(Below(static_cast<int>(max) + 1)), '\0');
    for (char& c : s) c = static_cast<char>(Byte());
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

[[noreturn]] void Fail(const char* writer, const std::string& what) {
  std::fprintf(stderr, "fuzz_writers: %s: %s\n", writer, what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ravlo::fuzz::LowerLimits();
  Choices in(data, size);
  const int w = 1 + in.Below(64), h = 1 + in.Below(64);
  static const PixelFormat kFormats[] = {PixelFormat::pf1bit,  PixelFormat::pf4bit,  PixelFormat::pf8bit,
                                         PixelFormat::pf15bit, PixelFormat::pf16bit, PixelFormat::pf24bit,
                                         PixelFormat::pf32bit};
  const PixelFormat pf = kFormats[in.Below(7)];
  TBitmap image(w, h, pf);
  if (IsIndexed(pf) && in.Flag())
    for (PaletteEntry& e : image.Colors()) e = {in.Byte(), in.Byte(), in.Byte()};
  // The pixel bytes: a repeated pattern from the input, so that short inputs still make busy pictures.
  const std::string pattern = in.Text(256);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = image.ScanLine(y);
    for (size_t i = 0; i < image.Stride(); ++i)
      row[i] = pattern.empty() ? 0 : static_cast<uint8_t>(pattern[(y * 7 + i) % pattern.size()] + y);
    // 15-bit pixels keep their top bit clear, as the platform's own do.
    if (pf == PixelFormat::pf15bit)
      for (int x = 0; x < w; ++x) row[2 * x + 1] &= 0x7F;
  }

  const int jpeg_quality = 1 + in.Below(100), png_level = in.Below(10), pcx_mode = 1 + in.Below(4);
  const bool tga_rle = in.Flag();
  GifSettings gif;
  static const PaletteKind kKinds[] = {PaletteKind::SystemPalette20, PaletteKind::HalftonePalette256,
                                       PaletteKind::WindowsGrey4,    PaletteKind::BlackAndWhite,
                                       PaletteKind::GreyScale256,    PaletteKind::Netscape216,
                                       PaletteKind::OptimizedWithSystem256};
  gif.palette_kind = kKinds[in.Below(7)];
  gif.dither = static_cast<DitherAlgorithm>(in.Below(7));
  gif.encoding = static_cast<GifEncodingMethod>(in.Below(2));
  const int webp_quality = 1 + in.Below(100), avif_quality = 1 + in.Below(100);
  const bool webp_lossless = in.Flag();
  // Speeds below 6 take a second or more per image: the slow end is reached, but rarely.
  const int avif_speed = in.Below(16) == 0 ? in.Below(11) : 6 + in.Below(5);
  ImageMetadata metadata;
  const bool with_metadata = in.Flag();
  if (with_metadata) {
    metadata.exif = in.Flag() ? std::string("II*\0\x08\0\0\0", 8) + in.Text(64) : in.Text(64);
    metadata.xmp = in.Text(64);
    metadata.icc = in.Text(64);
  }

  struct Writer {
    const char* name;
    std::function<FileBytes()> write;
    DecodedImage (*read)(Bytes);  // nullptr: no reader of ours in this program
    bool may_refuse;
  };
  const Writer writers[] = {
      {"BMP", [&] { return EncodeBmp(image); }, DecodeBmp, false},
      {"PNG", [&] { return EncodePng(image, png_level); }, DecodePng, false},
      {"TGA", [&] { return EncodeTga(image, tga_rle); }, DecodeTga, false},
      {"ICO", [&] { return EncodeIcon(image); }, nullptr, true},
      {"PCX", [&] { return EncodePcx(image, pcx_mode); }, DecodePcx, pcx_mode != 4},
      {"GIF", [&] { return EncodeGif(image, gif); }, DecodeGif, false},
      {"JPEG", [&] { return EncodeJpeg(image, jpeg_quality); }, DecodeJpeg, false},
      {"TIFF", [&] { return EncodeTiff(image); }, DecodeTiff, false},
      {"JP2", [&] { return EncodeJp2(image); }, DecodeJpeg2000, false},
      {"EMF", [&] { return EncodeEmf(image); }, nullptr, false},
      {"WebP", [&] { return EncodeWebp(image, webp_quality, webp_lossless); }, DecodeWebp, false},
      {"AVIF", [&] { return EncodeAvif(image, avif_quality, avif_speed, with_metadata ? &metadata : nullptr); },
       DecodeAvif, false},
  };
  for (const Writer& writer : writers) {
    FileBytes file;
    try {
      file = writer.write();
    } catch (const ImageError& e) {
      if (writer.may_refuse) continue;
      Fail(writer.name, std::string("refused a ") + std::to_string(w) + "x" + std::to_string(h) + " image: " + e.what());
    }
    if (file.empty()) Fail(writer.name, "wrote no bytes");
    if (writer.name == std::string("ICO")) {
      const TBitmap icon = DecodeIconOnWhite(file);
      if (icon.Width() != w || icon.Height() != h) Fail(writer.name, "read back at another size");
      continue;
    }
    if (!writer.read) continue;
    try {
      const DecodedImage back = writer.read(file);
      if (back.width != w || back.height != h)
        Fail(writer.name, "read back as " + std::to_string(back.width) + "x" + std::to_string(back.height) +
                              " from " + std::to_string(w) + "x" + std::to_string(h));
      (void)CopyToBitmap(back);
    } catch (const ImageError& e) {
      Fail(writer.name, std::string("its file is not read again: ") + e.what());
    }
  }
  return 0;
}
