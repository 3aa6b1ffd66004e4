// The file writers. Each turns a bitmap into the complete bytes of one file, or throws ImageError; the
// save step writes those bytes safely (a temporary file renamed over the target once complete).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Error.h"
#include "platform/Metadata.h"

namespace ravlo {

using FileBytes = std::vector<uint8_t>;

// BMP: an 8-bit (palette), 15-bit, 24-bit or 32-bit bitmap; 8-bit images are written run-length coded.
FileBytes EncodeBmp(const TBitmap& bitmap);

// PNG with the given compression level 0..9.
FileBytes EncodePng(const TBitmap& bitmap, int level);

// TGA: an 8-bit (palette), 15-bit, 24-bit or 32-bit bitmap, raw or run-length coded.
FileBytes EncodeTga(const TBitmap& bitmap, bool rle);

// A refusal that the user is told about in the program's own words; the batch goes on with the next file.
class WriterRefusal : public ImageError {
 public:
  using ImageError::ImageError;
};

// ICO: a 32 x 32 bitmap of any format, 16 or 256 colours with a mask. Throws WriterRefusal with
// "Исходный рисунок не 32х32" or "Ваш рисунок имеет более 256 цветов".
FileBytes EncodeIcon(const TBitmap& bitmap);

// PCX in one of the writer's modes; the program uses mode 4 (24 bits in three colour planes).
FileBytes EncodePcx(const TBitmap& bitmap, int mode);

// GIF options, as the output format dialog's lists map to them.
enum class PaletteKind {
  SystemPalette20 = 1,
  HalftonePalette256 = 2,
  WindowsGrey4 = 3,
  BlackAndWhite = 4,
  GreyScale256 = 5,
  Netscape216 = 6,
  OptimizedWithSystem256 = 8,
};
enum class DitherAlgorithm {
  Nearest = 0,
  FloydSteinberg = 1,
  Stucki = 2,
  Sierra = 3,
  JarvisJudiceNinke = 4,
  StevensonArche = 5,
  Burkes = 6,
};
enum class GifEncodingMethod { LZW = 0, RLE = 1 };

// The writer's options; the initial values are those in force before a program's first GIF.
struct GifSettings {
  PaletteKind palette_kind = PaletteKind::Netscape216;
  DitherAlgorithm dither = DitherAlgorithm::Nearest;
  GifEncodingMethod encoding = GifEncodingMethod::LZW;
};

// GIF 87a of one frame: 1-, 4- and 8-bit bitmaps keep their palette, others are reduced with the settings'
// palette kind and dither algorithm. Depends on its arguments only.
FileBytes EncodeGif(const TBitmap& bitmap, const GifSettings& settings);

// Through the libraries: baseline JPEG at quality 1..100; TIFF (RGB, LZW); JP2 (lossy, one layer).
FileBytes EncodeJpeg(const TBitmap& bitmap, int quality);
FileBytes EncodeTiff(const TBitmap& bitmap);
FileBytes EncodeJp2(const TBitmap& bitmap);

// The photo formats, through their libraries. A 32-bit bitmap with alpha keeps it (see ReadRgbPixels in
// encoders/WriterRows.h); every other bitmap is written as the colours it shows.
// WebP: lossy at quality 1..100, or lossless, where the quality is the effort spent on compression.
FileBytes EncodeWebp(const TBitmap& bitmap, int quality, bool lossless);
// AVIF: 8-bit YUV 4:2:0, quality 1..100 (the AV1 quantizer; alpha without loss), speed 0 (slowest)..10.
// The metadata's EXIF, XMP and ICC blocks are stored when given (an EXIF block without a TIFF header is
// left out).
FileBytes EncodeAvif(const TBitmap& bitmap, int quality, int speed, const ImageMetadata* metadata = nullptr);

// An enhanced metafile holding one stretch-DIB record of the image at its own size.
FileBytes EncodeEmf(const TBitmap& bitmap);

}  // namespace ravlo
