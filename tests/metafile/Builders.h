// Small metafiles made by hand for the record tests: records are appended as 32-bit (EMF) or 16-bit (WMF)
// fields, and the header is written last with the right sizes.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace ravlo::test {

inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
inline uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// An EMF whose reference device has 96 pixels per inch and whose frame is width x height of those pixels
// (sizes that are multiples of 48 give a whole number of hundredths of a millimetre, so one logical unit
// of MM_TEXT is exactly one canvas pixel).
class EmfBuilder {
 public:
  EmfBuilder(int width, int height) : width_(width), height_(height) {}
  EmfBuilder& Rec(uint32_t type, std::initializer_list<uint32_t> fields) {
    std::vector<uint8_t> extra;
    return Raw(type, fields, extra);
  }
  EmfBuilder& Raw(uint32_t type, std::initializer_list<uint32_t> fields, const std::vector<uint8_t>& tail) {
    std::vector<uint8_t> r;
    Put32(r, type);
    Put32(r, 0);
    for (uint32_t f : fields) Put32(r, f);
    r.insert(r.end(), tail.begin(), tail.end());
    while (r.size() % 4) r.push_back(0);
    const uint32_t size = static_cast<uint32_t>(r.size());
    std::memcpy(&r[4], &size, 4);
    body_.insert(body_.end(), r.begin(), r.end());
    ++records_;
    return *this;
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> h;
    const int32_t fw = width_ * 2540 / 96, fh = height_ * 2540 / 96;
    Put32(h, 1);
    Put32(h, 108);
    for (int32_t v : {0, 0, width_ - 1, height_ - 1, 0, 0, fw, fh}) Put32(h, static_cast<uint32_t>(v));
    Put32(h, 0x464D4520);
    Put32(h, 0x10000);
    Put32(h, static_cast<uint32_t>(108 + body_.size() + 20));
    Put32(h, records_ + 2);
    Put16(h, 16);
    Put16(h, 0);
    for (uint32_t v : {0u, 0u, 0u, 960u, 960u, 254u, 254u, 0u, 0u, 0u, 254000u, 254000u}) Put32(h, v);
    h.insert(h.end(), body_.begin(), body_.end());
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put32(h, v);  // end of file
    return h;
  }

 private:
  int width_, height_;
  std::vector<uint8_t> body_;
  uint32_t records_ = 0;
};

// A WMF, with the placeable header when placeable (bounding box 0, 0, box_w, box_h at inch units per inch).
class WmfBuilder {
 public:
  WmfBuilder& Rec(uint16_t function, std::initializer_list<int> words, const std::vector<uint8_t>& tail = {}) {
    std::vector<uint8_t> r;
    Put32(r, 0);
    Put16(r, function);
    for (int w : words) Put16(r, static_cast<uint16_t>(w));
    r.insert(r.end(), tail.begin(), tail.end());
    if (r.size() % 2) r.push_back(0);
    const uint32_t size = static_cast<uint32_t>(r.size() / 2);
    std::memcpy(&r[0], &size, 4);
    body_.insert(body_.end(), r.begin(), r.end());
    return *this;
  }
  std::vector<uint8_t> Bytes(bool placeable, int box_w = 0, int box_h = 0, int inch = 96) const {
    std::vector<uint8_t> h;
    if (placeable) {
      Put32(h, 0x9AC6CDD7);
      Put16(h, 0);
      for (int v : {0, 0, box_w, box_h, inch}) Put16(h, static_cast<uint16_t>(v));
      Put32(h, 0);
      Put16(h, 0);  // checksum (not checked)
    }
    Put16(h, 1);
    Put16(h, 9);
    Put16(h, 0x300);
    Put32(h, static_cast<uint32_t>((18 + body_.size() + 6) / 2));
    Put16(h, 8);
    Put32(h, 64);
    Put16(h, 0);
    h.insert(h.end(), body_.begin(), body_.end());
    Put32(h, 3);
    Put16(h, 0);
    return h;
  }

 private:
  std::vector<uint8_t> body_;
};

// A packed DIB: 40-byte header, colour table, rows as given (bottom-up unless height is negative).
inline std::vector<uint8_t> Dib(int width, int height, int bits, uint32_t compression,
                                std::initializer_list<uint32_t> table, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> d;
  Put32(d, 40);
  Put32(d, static_cast<uint32_t>(width));
  Put32(d, static_cast<uint32_t>(height));
  Put16(d, 1);
  Put16(d, static_cast<uint16_t>(bits));
  Put32(d, compression);
  Put32(d, static_cast<uint32_t>(pixels.size()));
  Put32(d, 0);
  Put32(d, 0);
  Put32(d, static_cast<uint32_t>(table.size()));
  Put32(d, 0);
  for (uint32_t c : table) Put32(d, c);  // 0x00RRGGBB as stored: blue, green, red, 0
  d.insert(d.end(), pixels.begin(), pixels.end());
  return d;
}

}  // namespace ravlo::test
