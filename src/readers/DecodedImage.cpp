/*
 * Sizes an image's buffers; the check runs before any field changes, so a rejected size leaves the
 * image untouched.
 */
#include "readers/DecodedImage.h"

#include "platform/Limits.h"

namespace ravlo {

void DecodedImage::Allocate(int w, int h, Layout l) {
  size_t bytes = CheckImageSize(w, h, BytesPerPixel(l));
  width = w;
  height = h;
  layout = l;
  pixels.assign(bytes, 0);
  if (l == Layout::Index8) palette.assign(256, PaletteEntryA{0, 0, 0, 255});
}

}  // namespace ravlo
