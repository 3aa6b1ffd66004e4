/*
 * Computes the preview size from the picture, control and panel sizes, then makes the reduced
 * bitmap from it; nothing is kept between calls.
 */
#include "pipeline/PreviewFit.h"

#include <cmath>

namespace ravlo {

PreviewSize FitPreview(int width, int height, int image_w, int image_h, int panel_w, int panel_h) {
  if (width <= 0 || height <= 0) return {};
  if (width <= panel_w && height <= panel_h) return {width, height};
  long double scale;
  if (height > width) {
    scale = image_w / 3 > image_h / 4 ? static_cast<long double>(panel_h) / height
                                      : static_cast<long double>(panel_w) / width;
  } else {
    // With a 400 x 300 control both quotients are 100, so the width decides: in a 404 x 304 panel,
    // 1600 x 900 scales by 0.2525 to 404 x 227.
    scale = image_h / 3 < image_w / 4 ? static_cast<long double>(panel_h) / height
                                      : static_cast<long double>(panel_w) / width;
  }
  // The default rounding mode rounds halves to even.
  const auto side = [scale](int s) { return static_cast<int>(std::nearbyintl(s * scale)); };
  return {side(width), side(height)};
}

TBitmap PreviewPicture(const TBitmap& image, int image_w, int image_h, int panel_w, int panel_h) {
  const PreviewSize fit = FitPreview(image.Width(), image.Height(), image_w, image_h, panel_w, panel_h);
  // Also catches a very thin picture whose short side rounds to 0, before it reaches the stretch.
  if (fit.width <= 0 || fit.height <= 0) return TBitmap();
  if (fit.width == image.Width() && fit.height == image.Height()) return image;
  return StretchNearest(image, fit.width, fit.height);
}

}  // namespace ravlo
