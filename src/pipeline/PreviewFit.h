// The size at which the logo preview shows a picture in its window.
#pragma once

#include "platform/Bitmap.h"

namespace ravlo {

struct PreviewSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PreviewSize&, const PreviewSize&) = default;
};

// A picture of width x height shown in an image control of image_w x image_h inside a panel of
// panel_w x panel_h (the control plus the frame). The scale follows the panel's height or width: for a
// portrait picture the height when the control is wider than 3 : 4, for the others the height when it is
// wider than 4 : 3 (each by whole-number divisions), the width otherwise. The picture is reduced only when it
// exceeds the panel, to round(side x scale) with halves to even in extended precision, and never enlarged;
// a picture that is still too long in its other direction is cropped by the centred display. An empty
// picture gives 0 x 0.
PreviewSize FitPreview(int width, int height, int image_w, int image_h, int panel_w, int panel_h);

// The picture the preview shows of image in that control and panel: a plain nearest-pixel reduction to the
// size FitPreview gives, or a copy at its own size when it fits; an empty bitmap for an empty image.
TBitmap PreviewPicture(const TBitmap& image, int image_w, int image_h, int panel_w, int panel_h);

}  // namespace ravlo
