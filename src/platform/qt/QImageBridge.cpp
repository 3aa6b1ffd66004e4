/*
 * Copies pixels between TBitmap and QImage row by row, swapping each pixel's first and third
 * bytes, because the bitmap side runs blue, green, red and RGB888 runs red, green, blue.
 */
#include "platform/qt/QImageBridge.h"

#include <cstring>
#include <vector>

namespace ravlo {

QImage ToQImage(const TBitmap& bitmap) {
  QImage img(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.Width()) * 3);
  for (int y = 0; y < bitmap.Height(); ++y) {
    bitmap.ReadRowBGR(y, row.data());
    // QImage pads its lines to four bytes (5 pixels: 15 bytes in 16), so each row's start is asked
    // for.
    uchar* d = img.scanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      d[3 * x] = row[3 * x + 2];
      d[3 * x + 1] = row[3 * x + 1];
      d[3 * x + 2] = row[3 * x];
    }
  }
  return img;
}

TBitmap FromQImage(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  TBitmap out(rgb.width(), rgb.height(), PixelFormat::pf24bit);
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* s = rgb.constScanLine(y);
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      d[3 * x] = s[3 * x + 2];
      d[3 * x + 1] = s[3 * x + 1];
      d[3 * x + 2] = s[3 * x];
    }
  }
  return out;
}

}  // namespace ravlo
