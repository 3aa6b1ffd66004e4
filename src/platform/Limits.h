// The one check that every decoder and bitmap makes before allocating pixels: it rejects dimensions and
// byte counts that no real photograph has, so a hostile header cannot exhaust memory.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ravlo {

struct ImageLimits {
  int64_t max_side = 30000;                  // pixels, either side
  int64_t max_pixels = 30000LL * 30000LL;    // width x height
  int64_t max_bytes = int64_t(1) << 30;      // one pixel buffer
};

// The limits in force (the fuzz targets lower them to keep each run quick).
ImageLimits& CurrentLimits();

// Throws ImageError unless width and height are positive, within the limits, and a buffer of
// width x height x bytes_per_pixel bytes stays within them. Returns that byte count.
size_t CheckImageSize(int64_t width, int64_t height, int64_t bytes_per_pixel);

// Throws ImageError when a byte count taken from a file exceeds the buffer limit.
size_t CheckByteCount(int64_t bytes);

}  // namespace ravlo
