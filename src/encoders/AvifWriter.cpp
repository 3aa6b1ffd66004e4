// The AVIF writer over libavif (0.11): one still image, 8 bits, YUV 4:2:0 in full range (BT.601 matrix),
// the AV1 encoder libavif finds first. The quality 1..100 becomes the quantizer of the colour planes, the
// same for the whole picture ((100 - quality) * 63 / 100, rounded: 100 is the finest step, not lossless);
// alpha, where the image has any, is coded without loss. The speed 0 (slowest, smallest) .. 10 (fastest)
// goes to the encoder as it is.
//
// Why 4:2:0 and not 4:4:4: it is AV1's main profile, which every AVIF decoder (and every hardware AV1
// decoder) takes, while 4:4:4 needs the high profile; at the same quantizer it makes photographs about a
// third smaller, and the lost chroma detail is what the JPEG writer loses too.
#include <avif/avif.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "encoders/WriterRows.h"
#include "encoders/Writers.h"

namespace ravlo {

namespace {

struct ImageDeleter {
  void operator()(avifImage* i) const { avifImageDestroy(i); }
};
struct EncoderDeleter {
  void operator()(avifEncoder* e) const { avifEncoderDestroy(e); }
};
struct OutputGuard {
  avifRWData* data;
  ~OutputGuard() { avifRWDataFree(data); }
};

const uint8_t* BytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

int AvifQuantizer(int quality) {
  quality = std::clamp(quality, 1, 100);
  return ((100 - quality) * AVIF_QUANTIZER_WORST_QUALITY + 50) / 100;
}

avifResult Write(const avifImage& image, int quality, int speed, avifRWData& output) {
  std::unique_ptr<avifEncoder, EncoderDeleter> encoder(avifEncoderCreate());
  if (!encoder) return AVIF_RESULT_OUT_OF_MEMORY;
  encoder->maxThreads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  encoder->speed = std::clamp(speed, AVIF_SPEED_SLOWEST, AVIF_SPEED_FASTEST);
  encoder->minQuantizer = encoder->maxQuantizer = AvifQuantizer(quality);
  encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = AVIF_QUANTIZER_LOSSLESS;
  return avifEncoderWrite(encoder.get(), &image, &output);
}

}  // namespace

FileBytes EncodeAvif(const TBitmap& bitmap, int quality, int speed, const ImageMetadata* metadata) {
  RgbPixels pixels = ReadRgbPixels(bitmap);

  std::unique_ptr<avifImage, ImageDeleter> image(
      avifImageCreate(static_cast<uint32_t>(pixels.width), static_cast<uint32_t>(pixels.height), 8,
                      AVIF_PIXEL_FORMAT_YUV420));
  if (!image) throw ImageError("AVIF writer: out of memory");
  image->yuvRange = AVIF_RANGE_FULL;
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  const bool has_icc = metadata && !metadata->icc.empty();
  if (!has_icc) {
    // The pixels are sRGB; with a profile, the profile tells.
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
    image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  }

  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image.get());
  rgb.depth = 8;
  rgb.format = pixels.alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  rgb.pixels = pixels.bytes.data();
  rgb.rowBytes = static_cast<uint32_t>(pixels.Stride());
  avifResult r = avifImageRGBToYUV(image.get(), &rgb);  // allocates the planes (alpha too for RGBA)
  if (r != AVIF_RESULT_OK) throw ImageError(std::string("AVIF writer: ") + avifResultToString(r));
  pixels.bytes = {};

  if (metadata) {
    if (has_icc) avifImageSetProfileICC(image.get(), BytesOf(metadata->icc), metadata->icc.size());
    if (!metadata->exif.empty())
      avifImageSetMetadataExif(image.get(), BytesOf(metadata->exif), metadata->exif.size());
    if (!metadata->xmp.empty()) avifImageSetMetadataXMP(image.get(), BytesOf(metadata->xmp), metadata->xmp.size());
  }

  avifRWData output = AVIF_DATA_EMPTY;
  OutputGuard output_guard{&output};
  r = Write(*image, quality, speed, output);
  if (r == AVIF_RESULT_INVALID_EXIF_PAYLOAD) {
    // An EXIF block without a TIFF header is no reason to lose the picture: it is written without it.
    avifImageSetMetadataExif(image.get(), nullptr, 0);
    r = Write(*image, quality, speed, output);
  }
  if (r != AVIF_RESULT_OK) throw ImageError(std::string("AVIF writer: ") + avifResultToString(r));
  return FileBytes(output.data, output.data + output.size);
}

}  // namespace ravlo
