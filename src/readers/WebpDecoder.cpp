// WebP through libwebp: lossy and lossless pictures, with or without alpha; of an animation, the first frame
// as libwebpdemux composes it on the canvas. The canvas size is checked before either library allocates.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "platform/Error.h"
#include "readers/Decoders.h"
#include "readers/PhotoPixels.h"

namespace ravlo {

namespace {

// Turns WebP bytes into a DecodedImage. DecodeWebp reads the bitstream features first and then
// takes one of two paths: libwebp decodes a still picture straight into the image's own pixels,
// while FirstFrame has the demuxer compose an animation's canvas and copies it over. Both paths
// size the image from the header's dimensions and alpha flag, store blue first and finish with
// FinishBgrRows. Failures reported by the libraries become ImageError.
struct AnimDecoderFree {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

DecodedImage FirstFrame(Bytes data, const WebPBitstreamFeatures& f) {
  DecodedImage out = AllocatePhoto(f.width, f.height, f.has_alpha);
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) throw ImageError("WebP: library version mismatch");
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData whole{data.data(), data.size()};
  const std::unique_ptr<WebPAnimDecoder, AnimDecoderFree> dec(WebPAnimDecoderNew(&whole, &options));
  if (!dec) throw ImageError("WebP: damaged animation");
  WebPAnimInfo info;
  // The image was sized from the header, and the copies below read that many pixels from the
  // canvas, so a canvas of another size must not get past here.
  if (!WebPAnimDecoderGetInfo(dec.get(), &info) || static_cast<int>(info.canvas_width) != f.width ||
      static_cast<int>(info.canvas_height) != f.height)
    throw ImageError("WebP: the animation's canvas differs from its header");
  // The canvas belongs to the decoder and is gone once `dec` is deleted, so its pixels are copied
  // out.
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(dec.get(), &canvas, &timestamp) || !canvas)
    throw ImageError("WebP: the first frame cannot be decoded");
  const size_t pixels = static_cast<size_t>(f.width) * f.height;
  if (f.has_alpha) {
    std::memcpy(out.pixels.data(), canvas, pixels * 4);
  } else {
    // The canvas has four bytes per pixel even without alpha; pixel 2 moves from bytes 8..10 to
    // 6..8.
    for (size_t i = 0; i < pixels; ++i) std::memcpy(&out.pixels[3 * i], canvas + 4 * i, 3);
  }
  FinishBgrRows(out);
  return out;
}

}  // namespace

DecodedImage DecodeWebp(Bytes data) {
  WebPBitstreamFeatures f;
  if (WebPGetFeatures(data.data(), data.size(), &f) != VP8_STATUS_OK) throw ImageError("WebP: not a WebP file");
  if (f.has_animation) return FirstFrame(data, f);
  DecodedImage out = AllocatePhoto(f.width, f.height, f.has_alpha);
  const int stride = out.width * BytesPerPixel(out.layout);
  uint8_t* const into = f.has_alpha ? WebPDecodeBGRAInto(data.data(), data.size(), out.pixels.data(),
                                                         out.pixels.size(), stride)
                                    : WebPDecodeBGRInto(data.data(), data.size(), out.pixels.data(),
                                                        out.pixels.size(), stride);
  if (!into) throw ImageError("WebP: damaged picture data");
  FinishBgrRows(out);
  return out;
}

}  // namespace ravlo
