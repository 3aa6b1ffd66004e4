// Small helpers shared by our own decoders: the range check with the decoder's name, the byte reads of
// ByteCursor.h, and the rule for alpha channels that carry nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Error.h"
#include "readers/ByteCursor.h"
#include "readers/DecodedImage.h"

namespace ravlo::raster {

// Throws unless `count` bytes can be read at `at`.
inline void Need(Bytes d, uint64_t at, uint64_t count, const char* what) {
  if (at > d.size() || count > d.size() - at) throw ImageError(std::string(what) + ": file cut short");
}

using bytes::Be16;
using bytes::Be32;
using bytes::Le16;
using bytes::Le32;

// An alpha channel that is zero everywhere would make the whole picture invisible; writers that leave the
// fourth byte or the top bit unset mean an opaque image, so such a channel is dropped (the layout becomes
// its X variant with the pixel bytes unchanged, or Gray8 for A8Gray8). Returns true when it was dropped.
bool DropUnusedAlpha(DecodedImage& image);

}  // namespace ravlo::raster
