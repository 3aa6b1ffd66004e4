// Logo placement and stamping: on the image at one of five anchors, or on a white strip added on the right
// or at the bottom.
#include <algorithm>
#include <cstring>

#include "logo/Logo.h"
#include "pixel/Blend.h"
#include "pixel/Rotate.h"

namespace ravlo {

// Clips the logo's rectangle to the image and copies the rows left over at three bytes a pixel, so
// both bitmaps must be at 24 bits. The position may be negative: x = -5 with a logo 20 wide gives
// left 0 and right 15, and each row is read from the logo's column 5.
void DrawLogo(TBitmap& image, const TBitmap& logo, int x, int y, bool opaque) {
  if (logo.Empty() || image.Empty()) return;
  const int64_t top = std::max<int64_t>(0, y), bottom = std::min<int64_t>(image.Height(), int64_t(y) + logo.Height());
  const int64_t left = std::max<int64_t>(0, x), right = std::min<int64_t>(image.Width(), int64_t(x) + logo.Width());
  if (top >= bottom || left >= right) return;
  const uint8_t* corner = logo.ScanLine(logo.Height() - 1);  // the bottom-left pixel: the transparent colour
  const uint8_t key[3] = {corner[0], corner[1], corner[2]};
  const size_t run = static_cast<size_t>(right - left) * 3;
  for (int64_t r = top; r < bottom; ++r) {
    uint8_t* d = image.ScanLine(static_cast<int>(r)) + 3 * left;
    const uint8_t* s = logo.ScanLine(static_cast<int>(r - y)) + 3 * (left - x);
    if (opaque) {
      std::memcpy(d, s, run);
      continue;
    }
    for (size_t i = 0; i < run; i += 3)
      if (s[i] != key[0] || s[i + 1] != key[1] || s[i + 2] != key[2]) {
        d[i] = s[i];
        d[i + 1] = s[i + 1];
        d[i + 2] = s[i + 2];
      }
  }
}

namespace {

// The draw copies logo.bitmap as it stands after the blend call, so the two steps must keep this
// order and share one position.
void Stamp(TBitmap& image, PreparedLogo& logo, int transparency, int x, int y) {
  BlendBitmaps(image, logo.bitmap, static_cast<uint8_t>(transparency), x, y, logo.key, true);
  DrawLogo(image, logo.bitmap, x, y, logo.opaque);
}

}  // namespace

// The tests are strict: a logo exactly as wide as the image is refused. For the right strip the
// logo is turned by 270 degrees, so its width runs along the image's height, and a 200 x 50 logo
// needs an image higher than 200.
bool LogoFits(int64_t logo_width, int64_t logo_height, int image_width, int image_height, LogoStrip strip) {
  switch (strip) {
    case LogoStrip::None: return image_width > logo_width && image_height > logo_height;
    case LogoStrip::Right: return image_height > logo_width;
    case LogoStrip::Bottom: return image_width > logo_width;
  }
  return false;
}

void PlaceLogo(TBitmap& image, PreparedLogo& logo, const LogoPlacement& p, LogoSliders& sliders) {
  TBitmap& l = logo.bitmap;
  const int transparency = std::clamp(p.transparency, 0, 255);
  // Tested before the image or the logo is changed, so a refusal leaves both as they were.
  if (logo.too_large || !LogoFits(l.Width(), l.Height(), image.Width(), image.Height(), p.strip))
    return sliders.LogoTooLarge();
  switch (p.strip) {
    case LogoStrip::None: {
      // The limits come from the logo before it is turned: 800 wide with a logo of 200 gives 300.
      const int x = sliders.SetMaximumX((image.Width() - l.Width()) / 2);
      const int y = sliders.SetMaximumY((image.Height() - l.Height()) / 2);
      RotateBitmap(l, logo.fill, p.angle);
      // The turn may have changed the size, so it is read again for the anchors.
      const int w = l.Width(), h = l.Height();
      int px = 0, py = 0;
      switch (p.anchor) {
        case LogoAnchor::TopLeft: px = x, py = y; break;
        case LogoAnchor::TopRight: px = image.Width() - w - x, py = y; break;
        case LogoAnchor::BottomLeft: px = x, py = image.Height() - h - y; break;
        case LogoAnchor::BottomRight: px = image.Width() - w - x, py = image.Height() - h - y; break;
        case LogoAnchor::Centre: px = image.Width() / 2 - w / 2, py = image.Height() / 2 - h / 2; break;
        case LogoAnchor::None: return;
      }
      return Stamp(image, logo, transparency, px, py);
    }
    case LogoStrip::Right: {
      int y = 0;
      if (p.preview) {
        RotateBitmap(l, logo.fill, 270);
        image.SetWidth(image.Width() + l.Width());
        y = sliders.SetMaximumY(image.Height() - l.Height());
      } else {
        // Before the turn the logo's height is the strip's width, so a 200 x 50 logo adds 50
        // columns, as in the preview branch.
        image.SetWidth(image.Width() + l.Height());
        y = sliders.SetMaximumY(image.Height() - l.Width());
        RotateBitmap(l, logo.fill, 270);
      }
      // The width now includes the strip, so the logo starts at the image's old right edge.
      return Stamp(image, logo, transparency, image.Width() - l.Width(), y);
    }
    case LogoStrip::Bottom: {
      image.SetHeight(image.Height() + l.Height());
      const int x = sliders.SetMaximumX(image.Width() - l.Width());
      return Stamp(image, logo, transparency, x, image.Height() - l.Height());
    }
  }
}

}  // namespace ravlo
