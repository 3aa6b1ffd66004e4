// Small helpers shared by our own decoders: bounds-checked little- and big-endian reads over the file's
// bytes, and the rule for alpha channels that carry nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Error.h"
#include "readers/DecodedImage.h"

namespace ravlo::raster {

// Throws unless `count` bytes can be read at `at`.
inline void Need(Bytes d, uint64_t at, uint64_t count, const char* what) {
  if (at > d.size() || count > d.size() - at) throw ImageError(std::string(what) + ": file cut short");
}

inline uint32_t Le16(Bytes d, size_t at) { return d[at] | (uint32_t(d[at + 1]) << 8); }
inline uint32_t Le32(Bytes d, size_t at) { return Le16(d, at) | (Le16(d, at + 2) << 16); }
inline uint32_t Be16(Bytes d, size_t at) { return (uint32_t(d[at]) << 8) | d[at + 1]; }
inline uint32_t Be32(Bytes d, size_t at) { return (Be16(d, at) << 16) | Be16(d, at + 2); }

// An alpha channel that is zero everywhere would make the whole picture invisible; writers that leave the
// fourth byte or the top bit unset mean an opaque image, so such a channel is dropped (the layout becomes
// its X variant with the pixel bytes unchanged, or Gray8 for A8Gray8). Returns true when it was dropped.
bool DropUnusedAlpha(DecodedImage& image);

}  // namespace ravlo::raster
