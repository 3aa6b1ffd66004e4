// Playing WMF and EMF pictures (logo files) onto a bitmap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"

namespace ravlo {

// Plays the metafile held in data[0, size) onto a white 24-bit bitmap of the picture's size in screen
// pixels (96 dots per inch), the picture's frame filling the bitmap; what the file does not paint stays
// white. Throws ImageError when the bytes are not a metafile that can be played.
TBitmap PlayMetafile(const uint8_t* data, size_t size);

}  // namespace ravlo
