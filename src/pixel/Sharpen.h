// The 5-point unsharp mask: every inner pixel is pushed away from the mean of itself and its four direct
// neighbours by an amount set by alpha; the border rows and columns are copied.
#pragma once
#include "platform/Bitmap.h"

namespace ravlo {

// Writes the sharpened source into destination, which takes the source's size and 24 bits per pixel.
// Checks, in this order and before anything changes: the source is at least 3 x 3 ("Bitmap must be at
// least 3x3"), 1 < alpha < 6 ("Alpha must be >1 and <6"); throws ImageError with that text otherwise.
void SharpenBitmap(const TBitmap& source, TBitmap& destination, float alpha);

}  // namespace ravlo
