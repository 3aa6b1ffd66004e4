#include <algorithm>
#include <cmath>

#include "platform/Error.h"
#include "readers/Decoders.h"
#include "readers/Registry.h"

namespace ravlo {

void LoadPngSource(const std::string& path, TBitmap& target) {
  std::vector<uint8_t> data = ReadWholeFile(path);
  DecodedImage png = DecodePngWithAlpha(data);
  if (png.layout != Layout::A8R8G8B8) throw ImageError("PNG reader gave no alpha channel");
  TBitmap t(png.width, png.height, PixelFormat::pf32bit);
  for (int y = 0; y < png.height; ++y) {
    const uint8_t* s = png.Row(y);
    uint8_t* d = t.ScanLine(y);
    for (int x = 0; x < png.width; ++x) {
      const unsigned a = s[4 * x + 3];
      for (int c = 0; c < 3; ++c) {
        // channel x alpha / 255, to the nearest integer (no exact halves occur).
        double v = std::nearbyint(static_cast<double>(s[4 * x + c]) * a / 255.0);
        d[4 * x + c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
      }
      d[4 * x + 3] = static_cast<uint8_t>(a);
    }
  }
  target = std::move(t);
}

}  // namespace ravlo
