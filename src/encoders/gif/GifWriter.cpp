#include "encoders/Writers.h"

namespace ravlo {

GifSettings& GifWriteDefaults() {
  static GifSettings defaults;
  return defaults;
}

FileBytes EncodeGif(const TBitmap&, const GifSettings&) { throw ImageError("this output format is not supported yet"); }

}  // namespace ravlo
