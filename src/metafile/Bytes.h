// Bounds-checked little-endian reads over one record of an untrusted metafile: every read past the end
// throws ImageError, so a record's declared counts can never lead outside its bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Error.h"

namespace ravlo::metafile {

// A record whose fields do not fit in it. The player skips such a record, as the platform ignores a
// record it cannot use; every other failure (a bitmap over the size limit, a broken header) fails the file.
class RecordError : public ImageError {
 public:
  using ImageError::ImageError;
};

class ByteSpan {
 public:
  ByteSpan() = default;
  ByteSpan(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }

  // True when [offset, offset + count * unit) lies inside the span, without overflow.
  bool Holds(size_t offset, size_t count, size_t unit = 1) const {
    if (offset > size_) return false;
    if (unit != 0 && count > (size_ - offset) / unit) return false;
    return true;
  }
  void Need(size_t offset, size_t count, size_t unit = 1) const {
    if (!Holds(offset, count, unit)) throw RecordError("metafile record is shorter than its contents");
  }
  ByteSpan Sub(size_t offset, size_t count) const {
    Need(offset, count);
    return ByteSpan(data_ + offset, count);
  }

  uint8_t U8(size_t o) const { Need(o, 1); return data_[o]; }
  uint16_t U16(size_t o) const {
    Need(o, 2);
    return static_cast<uint16_t>(data_[o] | (data_[o + 1] << 8));
  }
  int16_t I16(size_t o) const { return static_cast<int16_t>(U16(o)); }
  uint32_t U32(size_t o) const {
    Need(o, 4);
    return static_cast<uint32_t>(data_[o]) | (static_cast<uint32_t>(data_[o + 1]) << 8) |
           (static_cast<uint32_t>(data_[o + 2]) << 16) | (static_cast<uint32_t>(data_[o + 3]) << 24);
  }
  int32_t I32(size_t o) const { return static_cast<int32_t>(U32(o)); }
  float F32(size_t o) const {
    const uint32_t u = U32(o);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace ravlo::metafile
