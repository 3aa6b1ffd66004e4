/*
 * Serialises a bitmap as a PAM file in memory, a text header followed by the rows from top to
 * bottom.
 */
#include "cli/Pam.h"

#include <string>

namespace ravlo::cli {

std::vector<uint8_t> PamBytes(const TBitmap& bmp) {
  const bool alpha = bmp.GetPixelFormat() == PixelFormat::pf32bit;
  const int depth = alpha ? 4 : 3;
  const std::string header = "P7\nWIDTH " + std::to_string(bmp.Width()) + "\nHEIGHT " + std::to_string(bmp.Height()) +
                             "\nDEPTH " + std::to_string(depth) + "\nMAXVAL 255\nTUPLTYPE " +
                             (alpha ? "RGB_ALPHA" : "RGB") + "\nENDHDR\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  // The cast makes the product a size_t, so a large picture does not overflow int.
  out.reserve(out.size() + static_cast<size_t>(bmp.Width()) * bmp.Height() * depth);
  std::vector<uint8_t> bgr(static_cast<size_t>(bmp.Width()) * 3);
  for (int y = 0; y < bmp.Height(); ++y) {
    bmp.ReadRowBGR(y, bgr.data());
    const uint8_t* raw = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      out.insert(out.end(), {bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]});
      // ReadRowBGR delivers three bytes a pixel, so alpha comes from the raw row; the four-byte
      // step is valid only for pf32bit.
      if (alpha) out.push_back(raw[4 * x + 3]);
    }
  }
  return out;
}

}  // namespace ravlo::cli
