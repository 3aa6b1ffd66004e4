// The image data of a GIF frame: the sub-block writer, the bit packing shared by both coders, the LZW
// compressor with its hashed string table and the run-length coder that needs no table.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoders/Writers.h"

namespace ravlo::gif {

// Appends bytes to the output.
class TGIFStream {
 public:
  explicit TGIFStream(FileBytes& out) : out_(out) {}
  void WriteBytes(const uint8_t* data, size_t count) { out_.insert(out_.end(), data, data + count); }

 protected:
  FileBytes& out_;
};

// Cuts the data into sub-blocks: a length byte 1..255 and that many bytes.
class TGIFWriter : public TGIFStream {
 public:
  explicit TGIFWriter(FileBytes& out) : TGIFStream(out) {}
  void WriteByte(uint8_t b) {
    dirty_ = true;
    buffer_[fill_++] = b;
    if (fill_ == 256) FlushBlock();
  }
  // Writes the partial last block, if any (the writer's release).
  void Finish() {
    if (dirty_) FlushBlock();
  }

 private:
  void FlushBlock();

  uint8_t buffer_[256] = {};  // byte 0 is the block's length
  int fill_ = 1;
  bool dirty_ = false;
};

// The LZW string table: 8009 slots, each the key shifted left by 12 bits with the code in the low 12
// bits, or all ones when empty; double hashing.
class THashTable {
 public:
  static constexpr int kSize = 8009;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

  THashTable() : slots_(kSize, kEmpty) {}
  void Clear() { std::fill(slots_.begin(), slots_.end(), kEmpty); }
  // The code stored for the key, or -1.
  int Lookup(uint32_t key) const;
  // Stores the code in the first empty slot of the key's probe sequence.
  void Insert(uint32_t key, int code);

  static int Hash(uint32_t key) { return static_cast<int>((key ^ (key >> 4)) % kSize); }
  static int NextProbe(int h) {
    const int d = h == 0 ? 1 : kSize - h;
    h -= d;
    return h < 0 ? h + kSize : h;
  }

 private:
  std::vector<uint32_t> slots_;
};

// The common state of both coders: code widths, special codes and the bit accumulator.
class TGIFEncoder {
 public:
  TGIFEncoder(TGIFWriter& writer, int min_code_size);
  virtual ~TGIFEncoder() = default;
  TGIFEncoder(const TGIFEncoder&) = delete;
  TGIFEncoder& operator=(const TGIFEncoder&) = delete;

  // Packs one code at the current width, least significant bit first; after the end-of-information code
  // the last partial byte is written too.
  virtual void Output(int code);
  virtual void Clear() = 0;
  virtual void Encode(const uint8_t* pixels, size_t count) = 0;

  int EndCode() const { return end_code_; }

 protected:
  TGIFWriter& writer_;
  int min_code_size_;
  int width_;      // bits of the current codes
  int max_code_;   // largest code of the current width
  int clear_code_;
  int end_code_;
  int next_free_;
  uint32_t accumulator_ = 0;
  int bit_count_ = 0;
  bool clear_flag_ = false;
};

// A true LZW compressor; codes 0..4094 are the only ones it assigns, and it sends a clear code when they
// are used up.
class TLZWEncoder : public TGIFEncoder {
 public:
  using TGIFEncoder::TGIFEncoder;
  // Emits the code, then adjusts the width for the next one.
  void Output(int code) override;
  void Clear() override;
  void Encode(const uint8_t* pixels, size_t count) override;

 private:
  THashTable table_;
};

// Sends runs of one pixel value as the codes that a decoder learns for them right after a clear code
// (runs of 2, 3, 4, ...), and plain pixel codes otherwise, clearing often enough that every code it sends
// is one the decoder knows.
class TRLEEncoder : public TGIFEncoder {
 public:
  TRLEEncoder(TGIFWriter& writer, int min_code_size);
  void Clear() override;
  void Encode(const uint8_t* pixels, size_t count) override;

  // The number of codes needed to send n pixels of one value right after a clear, runs growing by one,
  // with at most budget codes between clears.
  static int64_t Triangle(int64_t n, int64_t budget);

 private:
  void Plain(int code);
  void Flush(int64_t n);
  void FlushFromClear(int64_t n);
  void FlushByClearOrRepeat(int64_t n);
  void FlushWithTable(int64_t n);
  void ResetClearLimit();

  int base_;              // the first free code: base + n - 2 is a run of n
  int width_step_start_;
  int clear_limit_start_;
  int code_budget_;
  int current_pixel_ = -1;
  int64_t codes_since_clear_ = 0;
  int64_t next_width_step_ = 0;
  int64_t clear_limit_ = 0;
  int64_t table_run_length_ = 0;
  int table_pixel_ = -1;
};

// Writes the image data of one frame: the LZW minimum code size, the codes in sub-blocks and the block
// terminator. Throws TGIFException "Color not in color table" for a pixel not below colour_count.
void WriteImageData(FileBytes& out, const uint8_t* pixels, size_t count, int colour_count, int bits_per_pixel,
                    GifEncodingMethod method);

}  // namespace ravlo::gif
