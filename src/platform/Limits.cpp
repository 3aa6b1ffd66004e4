/*
 * Checks image dimensions and byte counts against one shared, changeable set of limits; the
 * dimension check ends in the byte check, so both meet the same buffer limit.
 */
#include "platform/Limits.h"

#include <string>

#include "platform/Error.h"

namespace ravlo {

ImageLimits& CurrentLimits() {
  static ImageLimits limits;
  return limits;
}

size_t CheckImageSize(int64_t width, int64_t height, int64_t bytes_per_pixel) {
  const ImageLimits& l = CurrentLimits();
  if (width <= 0 || height <= 0)
    throw ImageError("image size " + std::to_string(width) + " x " + std::to_string(height) + " is empty or negative");
  // Testing the sides first keeps the product small: at most 9e8 with the default limits, so it
  // cannot overflow.
  if (width > l.max_side || height > l.max_side || width * height > l.max_pixels)
    throw ImageError("image size " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
  if (bytes_per_pixel < 0 || bytes_per_pixel > 64) throw ImageError("impossible pixel size");
  return CheckByteCount(width * height * bytes_per_pixel);
}

size_t CheckByteCount(int64_t bytes) {
  if (bytes < 0 || bytes > CurrentLimits().max_bytes)
    throw ImageError("a buffer of " + std::to_string(bytes) + " bytes is too large");
  return static_cast<size_t>(bytes);
}

}  // namespace ravlo
