// Playing WMF and EMF pictures (logo files) onto a bitmap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"

namespace ravlo {

struct MetafileSize {
  int width = 0;
  int height = 0;
};

// The picture's size in screen pixels (96 dots per inch), told without playing it (a WMF that never sets
// its window extent is played onto a recording to measure what it draws). Throws ImageError when the bytes
// are not a metafile that can be played.
MetafileSize MetafileCanvasSize(const uint8_t* data, size_t size);

// Plays the metafile held in data[0, size) onto a white 24-bit bitmap of width x height (by default its
// own canvas size), the picture's frame filling the bitmap; what the file does not paint stays white.
// Throws ImageError when the bytes are not a metafile that can be played.
TBitmap PlayMetafile(const uint8_t* data, size_t size);
TBitmap PlayMetafile(const uint8_t* data, size_t size, MetafileSize bitmap);

}  // namespace ravlo
