// PNG files as logos: the transparency folded into the colours, towards the file's transparent colour.
#pragma once
#include <string>

#include "platform/Bitmap.h"

namespace ravlo {

// Reads the PNG file into a 32-bit bitmap (fourth byte: the pixel's alpha, 255 where the file has none; an
// indexed file's palette entries get their tRNS alphas). Each colour channel C becomes
// round((1 - a) * T + a * C), a = alpha / 255, T the file's transparent colour: for an indexed file the colour
// of its first palette entry whose tRNS alpha is 0, otherwise black (a grey or RGB file's tRNS colour has no
// pixel with alpha below 255 to act on). Throws ImageError when the file cannot be read; target is then
// untouched.
void LoadPngAsLogo(const std::string& path, TBitmap& target);

}  // namespace ravlo
