/*
 * Scans a decoded image's alpha samples and changes the image only after all proved zero, so one
 * nonzero sample leaves it intact.
 */
#include "readers/DecoderKit.h"

namespace ravlo::raster {

bool DropUnusedAlpha(DecodedImage& image) {
  const size_t n = image.pixels.size();
  if (image.layout == Layout::A8Gray8) {  // the grey bytes close up
    for (size_t i = 1; i < n; i += 2)
      if (image.pixels[i] != 0) return false;
    // Forward order matters: the read at 2 * i never falls behind the write at i, so g0 0 g1 0
    // becomes g0 g1.
    for (size_t i = 0; i < n / 2; ++i) image.pixels[i] = image.pixels[2 * i];
    image.pixels.resize(n / 2);
    image.layout = Layout::Gray8;
    return true;
  }
  Layout opaque;
  switch (image.layout) {
    case Layout::A8R8G8B8: opaque = Layout::X8R8G8B8; break;
    case Layout::A1R5G5B5: opaque = Layout::X1R5G5B5; break;
    case Layout::A4R4G4B4: opaque = Layout::X4R4G4B4; break;
    default: return false;
  }
  if (image.layout == Layout::A8R8G8B8) {
    for (size_t i = 3; i < n; i += 4)
      if (image.pixels[i] != 0) return false;
  } else {
    // Alpha sits in each pixel's second byte: its top bit, or its upper four bits.
    const uint8_t top = image.layout == Layout::A1R5G5B5 ? 0x80 : 0xF0;
    for (size_t i = 1; i < n; i += 2)
      if (image.pixels[i] & top) return false;
  }
  image.layout = opaque;
  return true;
}

}  // namespace ravlo::raster
