// The loading step's copy rule: a decoded image becomes a TBitmap whose depth follows the image's layout.
#pragma once
#include "platform/Bitmap.h"
#include "readers/DecodedImage.h"

namespace ravlo {

// Index8 with an opaque palette: 8 bits with that palette; R5G6B5: 16 bits; R8G8B8: 24 bits;
// A8R8G8B8 and X8R8G8B8: 32 bits. Other layouts are converted first, tested in this order: float, alpha
// (including an Index8 palette with a translucent entry) -> A8R8G8B8; grey -> Index8 with 256 greys;
// packed layouts under 8 bits per channel -> R5G6B5; anything else -> R8G8B8.
TBitmap CopyToBitmap(const DecodedImage& image);

// A floating-point sample's 8-bit level: 0..1 scaled to 0..255 and rounded to the nearest level; below 0
// (and NaN) is 0, above 1 is 255. Every reader of float samples maps them this way.
uint8_t FloatToLevel(float v);

// Colours over black, as the PNG source and the photo formats with alpha have them: blue, green and red each
// become channel x alpha / 255 to the nearest integer; alpha stays. Rows of blue, green, red, alpha; `from`
// and `to` may be the same.
void AlphaOverBlack(const uint8_t* from, uint8_t* to, size_t pixels);

// The layout conversion the copy rule uses (exposed for tests).
DecodedImage ConvertLayout(const DecodedImage& image, Layout to);

}  // namespace ravlo
