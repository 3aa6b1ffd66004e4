// Mixing an image into a logo that is about to be drawn on it, so that the logo looks partly transparent.
#pragma once
#include <cstdint>

#include "platform/Bitmap.h"

namespace ravlo {

// For every logo pixel that lies over the image when the logo's top-left pixel sits at (x, y), sets each
// channel to round(image * t / 255 + logo * (1 - t / 255)) (halves to even). With use_key, logo pixels of
// exactly key_colour (0x00BBGGRR) keep their colour. Logo pixels off the image are not touched. Both
// bitmaps end at 24 bits per pixel; the image is otherwise only read.
void BlendBitmaps(TBitmap& image, TBitmap& logo, uint8_t transparency, int x, int y, TColor key_colour,
                  bool use_key);

}  // namespace ravlo
