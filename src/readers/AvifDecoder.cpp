// AVIF through libavif: the primary image (the first frame of a sequence) at 8, 10 or 12 bits, with or
// without alpha, brought to 8 bits by libavif's own conversion from YUV. The library checks the size limits
// while it parses, before it allocates a plane.
#include <avif/avif.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"
#include "readers/PhotoPixels.h"

namespace ravlo {

namespace {

struct AvifDecoderFree {
  void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};

[[noreturn]] void Fail(const char* step, avifResult r) {
  throw ImageError(std::string("AVIF: ") + step + ": " + avifResultToString(r));
}

}  // namespace

DecodedImage DecodeAvif(Bytes data) {
  const std::unique_ptr<avifDecoder, AvifDecoderFree> dec(avifDecoderCreate());
  if (!dec) throw ImageError("AVIF: out of memory");
  const ImageLimits& limits = CurrentLimits();
  dec->maxThreads = 1;
  dec->imageSizeLimit = static_cast<uint32_t>(std::min<int64_t>(limits.max_pixels, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
  dec->imageDimensionLimit = static_cast<uint32_t>(std::min<int64_t>(limits.max_side, UINT32_MAX));
  // Files that bend the rules the way some cameras' do still show their picture.
  dec->strictFlags = AVIF_STRICT_DISABLED;
  dec->ignoreExif = AVIF_TRUE;
  dec->ignoreXMP = AVIF_TRUE;
  avifResult r = avifDecoderSetIOMemory(dec.get(), data.data(), data.size());
  if (r != AVIF_RESULT_OK) Fail("reading", r);
  if ((r = avifDecoderParse(dec.get())) != AVIF_RESULT_OK) Fail("parsing", r);
  const avifImage* header = dec->image;
  const bool alpha = dec->alphaPresent;
  DecodedImage out = AllocatePhoto(static_cast<int>(std::min<uint32_t>(header->width, INT32_MAX)),
                                   static_cast<int>(std::min<uint32_t>(header->height, INT32_MAX)), alpha);
  if ((r = avifDecoderNextImage(dec.get())) != AVIF_RESULT_OK) Fail("decoding", r);
  avifImage* image = dec->image;
  if (static_cast<int>(image->width) != out.width || static_cast<int>(image->height) != out.height)
    throw ImageError("AVIF: the decoded image differs from its header");

  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image);
  rgb.format = alpha ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
  rgb.depth = 8;
  rgb.pixels = out.pixels.data();
  rgb.rowBytes = static_cast<uint32_t>(out.width * BytesPerPixel(out.layout));
  if ((r = avifImageYUVToRGB(image, &rgb)) != AVIF_RESULT_OK) Fail("converting to RGB", r);
  FinishBgrRows(out);
  return out;
}

}  // namespace ravlo
