/*
 * Packs 8-bit photo rows blue first and, where there is alpha, blends the colours over black in
 * place.
 */
#include "readers/PhotoPixels.h"

#include "readers/CopyRule.h"

namespace ravlo {

DecodedImage AllocatePhoto(int width, int height, bool alpha) {
  DecodedImage image;
  image.Allocate(width, height, alpha ? Layout::A8R8G8B8 : Layout::R8G8B8);
  return image;
}

void PutRgbRow(DecodedImage& image, int y, const uint8_t* rgb) {
  const int n = BytesPerPixel(image.layout);
  uint8_t* d = image.Row(y);
  // The source also advances by n, so an opaque image needs three-byte pixels without alpha.
  for (int x = 0; x < image.width; ++x, d += n, rgb += n) {
    d[0] = rgb[2];
    d[1] = rgb[1];
    d[2] = rgb[0];
    if (n == 4) d[3] = rgb[3];
  }
  if (n == 4) AlphaOverBlack(image.Row(y), image.Row(y), static_cast<size_t>(image.width));
}

// Call once, after the last row is written: a second pass would darken translucent colours again.
void FinishBgrRows(DecodedImage& image) {
  if (image.layout == Layout::A8R8G8B8)
    AlphaOverBlack(image.pixels.data(), image.pixels.data(), image.pixels.size() / 4);
}

}  // namespace ravlo
