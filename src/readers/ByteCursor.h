// Bounds-checked reads of a file's bytes, little- or big-endian: a cursor that reads numbers in sequence
// within a range of the file, and single reads at an offset. Nothing here reads past the data it was
// given; a read that would throws ImageError with the decoder's own message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/Error.h"
#include "readers/DecodedImage.h"

namespace ravlo {

enum class ByteOrder { Little, Big };

namespace bytes {

[[noreturn]] inline void PastEnd(const char* what) { throw ImageError(what); }

// Single reads at an offset of the data; they throw when the value does not lie wholly inside it.
inline uint8_t U8(Bytes d, size_t at) {
  if (at >= d.size()) PastEnd("read past the end of the file");
  return d[at];
}
inline uint32_t Le16(Bytes d, size_t at) {
  if (at >= d.size() || d.size() - at < 2) PastEnd("read past the end of the file");
  return d[at] | (uint32_t(d[at + 1]) << 8);
}
inline uint32_t Be16(Bytes d, size_t at) {
  if (at >= d.size() || d.size() - at < 2) PastEnd("read past the end of the file");
  return (uint32_t(d[at]) << 8) | d[at + 1];
}
inline uint32_t Le32(Bytes d, size_t at) {
  if (at >= d.size() || d.size() - at < 4) PastEnd("read past the end of the file");
  return d[at] | (uint32_t(d[at + 1]) << 8) | (uint32_t(d[at + 2]) << 16) | (uint32_t(d[at + 3]) << 24);
}
inline uint32_t Be32(Bytes d, size_t at) {
  if (at >= d.size() || d.size() - at < 4) PastEnd("read past the end of the file");
  return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | d[at + 3];
}

}  // namespace bytes

// Reads data[pos, end) front to back. `truncated` (a text that outlives the cursor, usually a literal) is
// the message thrown by any read or skip that would leave the range.
class ByteCursor {
 public:
  static constexpr size_t kToEnd = std::numeric_limits<size_t>::max();

  ByteCursor(Bytes data, ByteOrder order, const char* truncated, size_t pos = 0, size_t end = kToEnd)
      : d_(data), order_(order), truncated_(truncated), end_(end > data.size() ? data.size() : end),
        pos_(pos) {
    if (pos_ > end_) Fail();
  }

  size_t Pos() const { return pos_; }
  size_t End() const { return end_; }
  size_t Left() const { return end_ - pos_; }

  // Throws unless n more bytes can be read.
  void Need(uint64_t n) const {
    if (n > Left()) Fail();
  }
  void Skip(uint64_t n) {
    Need(n);
    pos_ += static_cast<size_t>(n);
  }
  // Moves to an offset of the data within the range.
  void Seek(size_t pos) {
    if (pos > end_) Fail();
    pos_ = pos;
  }

  uint8_t U8() {
    Need(1);
    return d_[pos_++];
  }
  uint16_t U16() {
    const uint16_t v = U16At(pos_);
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    const uint32_t v = U32At(pos_);
    pos_ += 4;
    return v;
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }

  // Reads at an offset of the data without moving; the value must lie inside the range.
  uint8_t U8At(size_t at) const {
    Check(at, 1);
    return d_[at];
  }
  uint16_t U16At(size_t at) const {
    Check(at, 2);
    return static_cast<uint16_t>(order_ == ByteOrder::Little ? bytes::Le16(d_, at) : bytes::Be16(d_, at));
  }
  uint32_t U32At(size_t at) const {
    Check(at, 4);
    return order_ == ByteOrder::Little ? bytes::Le32(d_, at) : bytes::Be32(d_, at);
  }
  // n bytes from an offset, inside the range.
  Bytes Span(size_t at, uint64_t n) const {
    Check(at, n);
    return d_.subspan(at, static_cast<size_t>(n));
  }
  // The next n bytes, moving past them.
  Bytes Take(uint64_t n) {
    const Bytes s = Span(pos_, n);
    pos_ += static_cast<size_t>(n);
    return s;
  }

 private:
  [[noreturn]] void Fail() const { bytes::PastEnd(truncated_); }
  void Check(size_t at, uint64_t n) const {
    if (at > end_ || n > end_ - at) Fail();
  }

  Bytes d_;
  ByteOrder order_;
  const char* truncated_;
  size_t end_;
  size_t pos_;
};

}  // namespace ravlo
