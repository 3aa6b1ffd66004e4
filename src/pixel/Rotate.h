// Turning a bitmap by an angle in degrees (clockwise on the screen, y downwards): exact copies for 90, 180
// and 270, nearest-neighbour inverse mapping about the top-left corner for every other angle.
#pragma once
#include "platform/Bitmap.h"

namespace ravlo {

// Changes bitmap in place to the turned picture, at 24 bits per pixel. fill_colour (0x00BBGGRR) covers the
// parts of the new bitmap that no source pixel reaches (the general path only).
void RotateBitmap(TBitmap& bitmap, TColor fill_colour, double angle);

}  // namespace ravlo
