/*
 * Encodes a bitmap as a GIF in memory; a throw discards the partial bytes.
 */
#include "encoders/Writers.h"
#include "encoders/gif/GifImage.h"

namespace ravlo {

FileBytes EncodeGif(const TBitmap& bitmap, const GifSettings& settings) {
  gif::TGIFImage image(settings);
  image.Assign(bitmap);
  FileBytes out;
  image.SaveToStream(out);
  return out;
}

}  // namespace ravlo
