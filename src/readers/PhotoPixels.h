// Where the photo formats (WebP, AVIF, HEIF, JPEG XL) meet the copy rule. Each library gives 8-bit rows; an
// opaque picture becomes R8G8B8 (24 bits) and one with alpha A8R8G8B8 (32 bits) with its colours over black,
// as the PNG source has them: lossy encoders keep no colour under transparent pixels, and a picture should
// turn out the same whether it came as PNG or as one of these.
#pragma once
#include <cstdint>

#include "readers/DecodedImage.h"

namespace ravlo {

// The image to decode into, after the shared size check.
DecodedImage AllocatePhoto(int width, int height, bool alpha);

// Row y from the library's red, green, blue (and alpha) bytes.
void PutRgbRow(DecodedImage& image, int y, const uint8_t* rgb);

// For rows the library wrote as blue, green, red (and alpha): the colours over black.
void FinishBgrRows(DecodedImage& image);

}  // namespace ravlo
