// Turning a bitmap by an angle in degrees (clockwise on the screen, y downwards): exact copies for 90, 180
// and 270, nearest-neighbour inverse mapping about the top-left corner for every other angle.
#pragma once
#include "platform/Bitmap.h"

namespace ravlo {

// Changes bitmap in place to the turned picture, at 24 bits per pixel. fill_colour (0x00BBGGRR) covers the
// parts of the new bitmap that no source pixel reaches (the general path only).
void RotateBitmap(TBitmap& bitmap, TColor fill_colour, double angle);

// The picture stored with an EXIF orientation (1..8) as it stands upright: mirrored and turned by quarter
// turns, every pixel copied exactly, the pixel format and palette kept. 2: mirrored left to right; 3: half
// turn; 4: mirrored top to bottom; 5: transposed (mirrored about the top-left to bottom-right diagonal);
// 6: a quarter turn clockwise; 7: transposed the other way; 8: a quarter turn anticlockwise. Orientation 1
// and values outside 1..8 give a copy.
TBitmap OrientBitmap(const TBitmap& src, int orientation);

}  // namespace ravlo
