// The enhanced metafile of the image: a header, one stretch-DIB record that draws the image as a 24-bit
// bottom-up DIB at (0, 0) at its own size, and the end record. The reference device is a screen of
// 96 pixels per inch (1920 x 1440 pixels, 508 x 381 mm), so the frame is the image's size at 96 dpi.
// Every pixel layout is drawn as the colours it shows (the fourth byte of a 32-bit image is not kept).
#include "encoders/Writers.h"
#include "platform/Limits.h"

namespace ravlo {

namespace {

constexpr uint32_t kEmrHeader = 1, kEmrEof = 14, kEmrStretchDIBits = 81;
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr int kHeaderSize = 108;            // with both header extensions
constexpr int kStretchDIBitsSize = 80;      // fixed part, before the bitmap info and the bits
constexpr int kInfoHeaderSize = 40;
constexpr int kEofSize = 20;
constexpr int kDevicePixels[2] = {1920, 1440};
constexpr int kDeviceMillimetres[2] = {508, 381};
constexpr int kHundredthMmPerInch = 2540, kPixelsPerInch = 96;

void Put32(FileBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(FileBytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutRect(FileBytes& b, size_t at, int32_t l, int32_t t, int32_t r, int32_t bottom) {
  Put32(b, at, static_cast<uint32_t>(l));
  Put32(b, at + 4, static_cast<uint32_t>(t));
  Put32(b, at + 8, static_cast<uint32_t>(r));
  Put32(b, at + 12, static_cast<uint32_t>(bottom));
}
// Pixels to hundredths of a millimetre at the reference device's resolution, to the nearest.
int32_t ToHundredthMm(int pixels) {
  return static_cast<int32_t>((static_cast<int64_t>(pixels) * kHundredthMmPerInch + kPixelsPerInch / 2) /
                              kPixelsPerInch);
}

}  // namespace

FileBytes EncodeEmf(const TBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  // A metafile of an empty picture has nothing to draw; the size check also keeps every record size
  // within 32 bits.
  CheckImageSize(w, h, 3);
  const size_t stride = RowStride(w, PixelFormat::pf24bit);
  const size_t bits_size = stride * static_cast<size_t>(h);
  const size_t record_size = kStretchDIBitsSize + kInfoHeaderSize + bits_size;
  const size_t file_size = kHeaderSize + record_size + kEofSize;
  FileBytes b(file_size, 0);

  // Header: bounds in device pixels and frame in hundredths of a millimetre, both inclusive.
  Put32(b, 0, kEmrHeader);
  Put32(b, 4, kHeaderSize);
  PutRect(b, 8, 0, 0, w - 1, h - 1);
  PutRect(b, 24, 0, 0, ToHundredthMm(w) - 1, ToHundredthMm(h) - 1);
  Put32(b, 40, kSignature);
  Put32(b, 44, 0x10000);                        // version
  Put32(b, 48, static_cast<uint32_t>(file_size));
  Put32(b, 52, 3);                              // records
  Put16(b, 56, 1);                              // handles (index 0 is reserved)
  Put16(b, 58, 0);
  Put32(b, 60, 0);                              // no description
  Put32(b, 64, 0);
  Put32(b, 68, 0);                              // no palette
  Put32(b, 72, kDevicePixels[0]);
  Put32(b, 76, kDevicePixels[1]);
  Put32(b, 80, kDeviceMillimetres[0]);
  Put32(b, 84, kDeviceMillimetres[1]);
  // 88..99: no pixel format, no OpenGL records (zero)
  Put32(b, 100, kDeviceMillimetres[0] * 1000);  // micrometres
  Put32(b, 104, kDeviceMillimetres[1] * 1000);

  // The drawing of the whole image at (0, 0) at its own size, copying the source (SRCCOPY).
  size_t r = kHeaderSize;
  Put32(b, r, kEmrStretchDIBits);
  Put32(b, r + 4, static_cast<uint32_t>(record_size));
  PutRect(b, r + 8, 0, 0, w - 1, h - 1);
  Put32(b, r + 24, 0);                          // xDest, yDest
  Put32(b, r + 28, 0);
  Put32(b, r + 32, 0);                          // xSrc, ySrc
  Put32(b, r + 36, 0);
  Put32(b, r + 40, static_cast<uint32_t>(w));   // cxSrc, cySrc
  Put32(b, r + 44, static_cast<uint32_t>(h));
  Put32(b, r + 48, kStretchDIBitsSize);         // offBmiSrc, cbBmiSrc
  Put32(b, r + 52, kInfoHeaderSize);
  Put32(b, r + 56, kStretchDIBitsSize + kInfoHeaderSize);  // offBitsSrc, cbBitsSrc
  Put32(b, r + 60, static_cast<uint32_t>(bits_size));
  Put32(b, r + 64, 0);                          // DIB_RGB_COLORS
  Put32(b, r + 68, 0x00CC0020);                 // SRCCOPY
  Put32(b, r + 72, static_cast<uint32_t>(w));   // cxDest, cyDest
  Put32(b, r + 76, static_cast<uint32_t>(h));

  const size_t info = r + kStretchDIBitsSize;
  Put32(b, info, kInfoHeaderSize);
  Put32(b, info + 4, static_cast<uint32_t>(w));
  Put32(b, info + 8, static_cast<uint32_t>(h));  // positive: rows bottom-up
  Put16(b, info + 12, 1);
  Put16(b, info + 14, 24);
  Put32(b, info + 16, 0);                        // BI_RGB
  Put32(b, info + 20, static_cast<uint32_t>(bits_size));
  const size_t bits = info + kInfoHeaderSize;
  for (int y = 0; y < h; ++y) bitmap.ReadRowBGR(y, b.data() + bits + static_cast<size_t>(h - 1 - y) * stride);

  const size_t eof = r + record_size;
  Put32(b, eof, kEmrEof);
  Put32(b, eof + 4, kEofSize);
  Put32(b, eof + 8, 0);                          // no palette entries
  Put32(b, eof + 12, 16);                        // their offset
  Put32(b, eof + 16, kEofSize);                  // size of this record, again
  return b;
}

}  // namespace ravlo
