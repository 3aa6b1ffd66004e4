// JPEG XL through libjxl (bare code stream or container): the first displayed frame, turned as the file asks,
// at 8 or 16 bits (or float), with or without alpha, brought to 8 bits by libjxl's own conversion. The size
// is checked on the basic header before the frame is decoded. No thread pool: one file, one thread.
#include <jxl/decode.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "readers/Decoders.h"
#include "readers/PhotoPixels.h"

namespace ravlo {

namespace {

struct JxlDecoderFree {
  void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

}  // namespace

DecodedImage DecodeJxl(Bytes data) {
  const std::unique_ptr<JxlDecoder, JxlDecoderFree> dec(JxlDecoderCreate(nullptr));
  if (!dec) throw ImageError("JPEG XL: out of memory");
  if (JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetUnpremultiplyAlpha(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec.get(), data.data(), data.size()) != JXL_DEC_SUCCESS)
    throw ImageError("JPEG XL: the decoder refused its settings");
  JxlDecoderCloseInput(dec.get());

  DecodedImage out;
  std::vector<uint8_t> rgb;  // the library's rows: red, green, blue (alpha)
  JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
    switch (status) {
      case JXL_DEC_BASIC_INFO: {
        JxlBasicInfo info;
        if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) throw ImageError("JPEG XL: bad header");
        const bool alpha = info.alpha_bits > 0;
        int64_t w = info.xsize, h = info.ysize;
        if (info.orientation >= JXL_ORIENT_TRANSPOSE) std::swap(w, h);  // a quarter turn
        out = AllocatePhoto(static_cast<int>(std::min<int64_t>(w, INT32_MAX)),
                            static_cast<int>(std::min<int64_t>(h, INT32_MAX)), alpha);
        format.num_channels = alpha ? 4 : 3;
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        size_t size = 0;
        if (out.width == 0 || JxlDecoderImageOutBufferSize(dec.get(), &format, &size) != JXL_DEC_SUCCESS ||
            size != out.pixels.size())
          throw ImageError("JPEG XL: the frame differs from the header");
        rgb.resize(size);
        if (JxlDecoderSetImageOutBuffer(dec.get(), &format, rgb.data(), rgb.size()) != JXL_DEC_SUCCESS)
          throw ImageError("JPEG XL: the decoder refused the image buffer");
        break;
      }
      case JXL_DEC_FULL_IMAGE: {
        const size_t stride = static_cast<size_t>(out.width) * format.num_channels;
        for (int y = 0; y < out.height; ++y) PutRgbRow(out, y, rgb.data() + y * stride);
        return out;  // the first frame is all we need
      }
      case JXL_DEC_NEED_MORE_INPUT: throw ImageError("JPEG XL: file cut short");
      case JXL_DEC_SUCCESS: throw ImageError("JPEG XL: the file holds no frame");
      case JXL_DEC_ERROR: throw ImageError("JPEG XL: damaged file");
      default: throw ImageError("JPEG XL: unexpected decoder event");
    }
  }
}

}  // namespace ravlo
