// The WebP writer over libwebp: a simple-format file (VP8 or VP8L, with an ALPH chunk or VP8X as libwebp
// chooses), lossy at a quality of 1..100 or lossless, where the quality is the effort spent on compression.
// Alpha, where the image has any, is kept exactly in both modes (libwebp compresses it without loss at its
// default alpha quality of 100). Metadata is added to the written file later, not here.
#include <webp/encode.h>

#include <algorithm>
#include <string>

#include "encoders/WriterRows.h"
#include "encoders/Writers.h"

namespace ravlo {

namespace {

struct PictureGuard {
  WebPPicture* picture;
  ~PictureGuard() { WebPPictureFree(picture); }
};
struct WriterGuard {
  WebPMemoryWriter* writer;
  ~WriterGuard() { WebPMemoryWriterClear(writer); }
};

std::string EncodingError(WebPEncodingError code) {
  switch (code) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "the image's size is not allowed";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "the coded picture is too large";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "the file would exceed 4 GB";
    default: return "encoding failed (code " + std::to_string(static_cast<int>(code)) + ")";
  }
}

}  // namespace

FileBytes EncodeWebp(const TBitmap& bitmap, int quality, bool lossless) {
  if (bitmap.Width() > WEBP_MAX_DIMENSION || bitmap.Height() > WEBP_MAX_DIMENSION)
    throw ImageError("the image is too large for a WebP file (at most 16383 pixels a side)");
  const RgbPixels pixels = ReadRgbPixels(bitmap);

  WebPConfig config;
  if (!WebPConfigInit(&config)) throw ImageError("WebP writer: library version mismatch");
  config.quality = static_cast<float>(std::clamp(quality, 1, 100));
  config.lossless = lossless ? 1 : 0;
  if (!WebPValidateConfig(&config)) throw ImageError("WebP writer: bad settings");

  WebPPicture picture;
  if (!WebPPictureInit(&picture)) throw ImageError("WebP writer: library version mismatch");
  PictureGuard picture_guard{&picture};
  picture.width = pixels.width;
  picture.height = pixels.height;
  picture.use_argb = lossless ? 1 : 0;  // lossy pictures are converted to YUV on import
  const int imported = pixels.alpha ? WebPPictureImportRGBA(&picture, pixels.bytes.data(), pixels.Stride())
                                    : WebPPictureImportRGB(&picture, pixels.bytes.data(), pixels.Stride());
  if (!imported) throw ImageError("WebP writer: out of memory");

  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  WriterGuard writer_guard{&writer};
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (!WebPEncode(&config, &picture)) throw ImageError("WebP writer: " + EncodingError(picture.error_code));
  return FileBytes(writer.mem, writer.mem + writer.size);
}

}  // namespace ravlo
