// The weight computation shared by the contributor lists and the fast passes.
#pragma once
#include <algorithm>
#include <cmath>

#include "pixel/Rounding.h"
#include "platform/Error.h"

namespace ravlo {

// Throws unless the axis can be computed: a non-empty source, a finite positive scale, a finite radius >= 0.
inline void CheckAxis(int s, int d, float scale, float radius) {
  // The conditions are negated as a whole so that a NaN scale or radius is refused too.
  if (s < 1 || d < 0 || !(std::isfinite(scale) && scale > 0) || !(std::isfinite(radius) && radius >= 0))
    throw ImageError("bad resampling axis");
}

// Positions passed to add are not folded: j may be negative or beyond s - 1, and the receiver must
// apply FoldIndex.
template <class Add>
void ForEachContribution(int s, int d, float scale, float radius, FilterKernel kernel, Add&& add) {
  CheckAxis(s, d, scale, radius);
  const bool shrinking = scale < 1.0f;
  // Shrinking stretches the kernel over more source pixels: radius 3 at scale 0.5 reaches 6 pixels
  // either way.
  const float w = shrinking ? radius / scale : radius;
  if (!(w < 0x1p24f)) throw ImageError("resampling filter too wide");
  for (int i = 0; i < d; ++i) {
    const float center = static_cast<float>(static_cast<long double>(i) / scale);
    const int64_t left = FloorToInt(static_cast<long double>(center) - w);
    const int64_t right = CeilToInt(static_cast<long double>(center) + w);
    bool any = false;
    for (int64_t j = left; j <= right; ++j) {
      const long double offset = static_cast<long double>(center) - static_cast<long double>(j);
      long double product;
      if (shrinking) {
        const float k = kernel(static_cast<float>(offset * scale));
        // The factor scale keeps the weights summing to about 256: the box at scale 0.5 gives two
        // weights of 128.
        product = static_cast<long double>(k) * scale * 256;
      } else {
        product = static_cast<long double>(kernel(static_cast<float>(offset))) * 256;
      }
      // Checked before the conversion to int32_t; a NaN fails the comparison as well.
      if (!(std::fabs(product) < 0x1p30L)) throw ImageError("resampling kernel out of range");
      const auto weight = static_cast<int32_t>(RoundHalfEven(product));
      if (weight == 0) continue;
      add(i, weight, j);
      any = true;
    }
    // Happens in extreme reductions: the box at scale 1/1000 gives 0.256 per pixel, which rounds
    // to 0 everywhere. The clamp matters for s = 1, d = 4, where the last centre, 0.75, rounds to
    // 1.
    if (!any) {
      const int64_t nearest = RoundHalfEven(center);
      add(i, 256, std::clamp<int64_t>(nearest, 0, s - 1));
    }
  }
}

}  // namespace ravlo
