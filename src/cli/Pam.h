// PAM pictures of bitmaps, for the --dump options.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

namespace ravlo::cli {

// The bytes of a PAM file of the bitmap: RGB_ALPHA for 32 bits (byte 3 as alpha), RGB otherwise.
std::vector<uint8_t> PamBytes(const TBitmap& bitmap);

}  // namespace ravlo::cli
