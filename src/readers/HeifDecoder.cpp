// HEIF and HEIC through libheif: the primary image, turned and cropped as the file asks, at 8 or 10 bits,
// with or without alpha, brought to 8 bits by libheif's own colour conversion. The size is checked on the
// image's header before the library decodes a sample; libheif's own side limit is set to ours as well.
#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"
#include "readers/PhotoPixels.h"

namespace ravlo {

namespace {

struct HeifFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
  void operator()(heif_image* i) const { heif_image_release(i); }
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
template <typename T>
using HeifPtr = std::unique_ptr<T, HeifFree>;

void Check(const heif_error& e, const char* step) {
  if (e.code != heif_error_Ok)
    throw ImageError(std::string("HEIF: ") + step + ": " + (e.message ? e.message : "failed"));
}

}  // namespace

DecodedImage DecodeHeif(Bytes data) {
  const HeifPtr<heif_context> ctx(heif_context_alloc());
  if (!ctx) throw ImageError("HEIF: out of memory");
  heif_context_set_maximum_image_size_limit(ctx.get(),
                                            static_cast<int>(std::min<int64_t>(CurrentLimits().max_side, INT32_MAX)));
  Check(heif_context_read_from_memory_without_copy(ctx.get(), data.data(), data.size(), nullptr), "reading");
  heif_image_handle* raw_handle = nullptr;
  Check(heif_context_get_primary_image_handle(ctx.get(), &raw_handle), "finding the primary image");
  const HeifPtr<heif_image_handle> handle(raw_handle);
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
  // The header's size (after the file's turn and crop), checked before anything is decoded.
  DecodedImage out = AllocatePhoto(heif_image_handle_get_width(handle.get()),
                                   heif_image_handle_get_height(handle.get()), alpha);

  const HeifPtr<heif_decoding_options> options(heif_decoding_options_alloc());
  if (!options) throw ImageError("HEIF: out of memory");
  heif_image* raw_image = nullptr;
  Check(heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()),
        "decoding");
  const HeifPtr<heif_image> image(raw_image);
  if (heif_image_get_width(image.get(), heif_channel_interleaved) != out.width ||
      heif_image_get_height(image.get(), heif_channel_interleaved) != out.height)
    throw ImageError("HEIF: the decoded image differs from its header");
  if (heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
    throw ImageError("HEIF: the library gave no 8-bit samples");
  int stride = 0;
  const uint8_t* rows = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!rows || stride < out.width * BytesPerPixel(out.layout)) throw ImageError("HEIF: no decoded samples");
  for (int y = 0; y < out.height; ++y) PutRgbRow(out, y, rows + static_cast<size_t>(y) * stride);
  return out;
}

}  // namespace ravlo
