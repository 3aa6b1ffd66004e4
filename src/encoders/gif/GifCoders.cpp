/*
 * Turns a frame's palette indexes into the compressed image data of a GIF. WriteImageData checks
 * the pixels and runs one coder, whose Encode begins with a clear code and passes codes to Output;
 * TGIFEncoder packs them into bytes, and TGIFWriter gathers those into sub-blocks. Both coders
 * must change the code width exactly when a decoder does, so width, code count and clears move
 * together. The end code follows Encode, and then the writer is finished.
 */
#include "encoders/gif/GifCoders.h"

#include <cmath>

#include "encoders/gif/GifError.h"

namespace ravlo::gif {

// ---- sub-blocks ----

void TGIFWriter::FlushBlock() {
  // fill_ counts the length byte too, so a full buffer of 256 gives length 255. Resetting dirty_
  // keeps Finish from adding an empty block, whose zero length would read as the terminator.
  buffer_[0] = static_cast<uint8_t>(fill_ - 1);
  WriteBytes(buffer_, static_cast<size_t>(fill_));
  fill_ = 1;
  dirty_ = false;
}

// ---- the string table ----
// The probe sequence doubles h modulo the prime 8009, so it visits 4004 slots at most; a table that
// holds 4089 codes (a two-colour frame) could fill them all. The probes are therefore bounded: a key
// whose sequence is full counts as absent and is not stored, which only makes the compressor use shorter
// strings; the decoder stays in step because it builds its table from the codes alone.

int THashTable::Lookup(uint32_t key) const {
  int h = Hash(key);
  for (int probes = 0; probes < kSize; ++probes) {
    const uint32_t slot = slots_[h];
    if (slot == kEmpty) return -1;
    if ((slot >> 12) == key) return static_cast<int>(slot & 0xFFF);
    h = NextProbe(h);
  }
  return -1;
}

void THashTable::Insert(uint32_t key, int code) {
  int h = Hash(key);
  for (int probes = 0; probes < kSize; ++probes) {
    if (slots_[h] == kEmpty) {
      // A key has at most 20 bits (12-bit prefix, 8-bit pixel) and the codes stay below 4095, so
      // no entry can equal kEmpty.
      slots_[h] = (key << 12) | static_cast<uint32_t>(code);
      return;
    }
    h = NextProbe(h);
  }
}

// ---- bit packing ----

TGIFEncoder::TGIFEncoder(TGIFWriter& writer, int min_code_size)
    : writer_(writer),
      min_code_size_(min_code_size),
      width_(min_code_size + 1),
      max_code_((1 << (min_code_size + 1)) - 1),
      clear_code_(1 << min_code_size),
      end_code_((1 << min_code_size) + 1),
      next_free_((1 << min_code_size) + 2) {}

void TGIFEncoder::Output(int code) {
  // At most 7 bits are left over from earlier codes, so a 12-bit code brings the total to 19 of
  // 32.
  if (bit_count_ > 0)
    accumulator_ = (static_cast<uint32_t>(code) << bit_count_) | (accumulator_ & ((1u << bit_count_) - 1));
  else
    accumulator_ = static_cast<uint32_t>(code);
  bit_count_ += width_;
  while (bit_count_ >= 8) {
    writer_.WriteByte(static_cast<uint8_t>(accumulator_ & 0xFF));
    accumulator_ >>= 8;
    bit_count_ -= 8;
  }
  if (code == end_code_) {
    while (bit_count_ > 0) {
      writer_.WriteByte(static_cast<uint8_t>(accumulator_ & 0xFF));
      accumulator_ >>= 8;
      bit_count_ -= 8;
    }
    bit_count_ = 0;
  }
}

// ---- LZW ----

void TLZWEncoder::Output(int code) {
  TGIFEncoder::Output(code);
  // The clear code itself still goes out at the old width; the codes after it use the starting
  // one.
  if (clear_flag_) {
    width_ = min_code_size_ + 1;
    max_code_ = (1 << width_) - 1;
    clear_flag_ = false;
  } else if (next_free_ > max_code_) {
    // Tested before Encode adds this code's string, because the decoder's table is one entry
    // behind. With a minimum size of 2, the third code finds next_free_ 8 > 7, and the fourth has
    // 4 bits.
    ++width_;
    max_code_ = width_ == 12 ? 4096 : (1 << width_) - 1;  // the width never passes 12
  }
}

void TLZWEncoder::Clear() {
  clear_flag_ = true;
  Output(clear_code_);
  table_.Clear();
  next_free_ = clear_code_ + 2;
}

void TLZWEncoder::Encode(const uint8_t* pixels, size_t count) {
  Clear();
  if (count == 0) return;
  int prefix = pixels[0];
  for (size_t i = 1; i < count; ++i) {
    const int k = pixels[i];
    const uint32_t key = (static_cast<uint32_t>(prefix) << 8) + static_cast<uint32_t>(k);
    const int code = table_.Lookup(key);
    if (code >= 0) {
      prefix = code;
      continue;
    }
    Output(prefix);
    prefix = k;
    // Strings get codes up to 4094; the next miss clears, and the pending pixel k starts the new
    // table.
    if (next_free_ < 4095) {
      table_.Insert(key, next_free_);
      ++next_free_;
    } else {
      Clear();
    }
  }
  Output(prefix);
}

// ---- run-length ----

TRLEEncoder::TRLEEncoder(TGIFWriter& writer, int min_code_size)
    : TGIFEncoder(writer, min_code_size),
      base_(clear_code_ + 2),
      width_step_start_(clear_code_ - 1),
      clear_limit_start_(min_code_size <= 3 ? 9 : clear_code_ - 2),
      code_budget_(4095 - (clear_code_ + 2)) {}

void TRLEEncoder::Clear() {
  next_width_step_ = width_step_start_;
  clear_limit_ = clear_limit_start_;
  codes_since_clear_ = 0;
  table_run_length_ = 0;
  clear_flag_ = true;
  Output(clear_code_);
  width_ = min_code_size_ + 1;
}

void TRLEEncoder::Plain(int code) {
  clear_flag_ = false;
  Output(code);
  ++codes_since_clear_;
  // Follows a decoder's widths by counting codes: with a minimum size of 2 the steps come after 3
  // codes and after 3 + 8 = 11.
  if (codes_since_clear_ >= next_width_step_) {
    ++width_;
    next_width_step_ += int64_t(1) << (width_ - 1);
  }
  if (codes_since_clear_ >= clear_limit_) Clear();
}

// The first k codes cover 1 + 2 + ... + k pixels, so n = 10 needs 4 codes and n = 5 needs 3; the
// loops correct any rounding of the square root.
int64_t TRLEEncoder::Triangle(int64_t n, int64_t budget) {
  const int64_t r = budget * (budget + 1) / 2;
  int64_t result = 0;
  if (n >= r) {
    result += budget * (n / r);
    n %= r;
  }
  if (n > 0) {
    // The smallest k with k (k + 1) >= 2n.
    auto k = static_cast<int64_t>(std::ceil((std::sqrt(8.0 * static_cast<double>(n) + 1.0) - 1.0) / 2.0));
    while (k > 1 && (k - 1) * k >= 2 * n) --k;
    while (k * (k + 1) < 2 * n) ++k;
    result += k;
  }
  return result;
}

void TRLEEncoder::ResetClearLimit() {
  clear_limit_ = clear_limit_start_;
  if (codes_since_clear_ >= clear_limit_start_) Clear();
}

// After a clear, each further code teaches the decoder a run one longer. For n = 8 the codes stand
// for runs of 1, 2, 3 and the remaining 2; that last code still teaches a run of 4, hence the
// increment in the last branch. The length is stored before Plain, whose Clear may zero it.
void TRLEEncoder::FlushFromClear(int64_t n) {
  clear_limit_ = code_budget_;
  table_pixel_ = current_pixel_;
  int64_t j = 1;
  while (n > 0) {
    if (j == 1) {
      table_run_length_ = 1;
      Plain(current_pixel_);
      n -= 1;
    } else if (n >= j) {
      table_run_length_ = j;
      Plain(base_ + static_cast<int>(j) - 2);
      n -= j;
    } else {
      ++table_run_length_;
      Plain(n == 1 ? current_pixel_ : base_ + static_cast<int>(n) - 2);
      break;
    }
    j = codes_since_clear_ == 0 ? 1 : j + 1;
  }
  ResetClearLimit();
}

void TRLEEncoder::FlushByClearOrRepeat(int64_t n) {
  // The added 1 is the clear code: 5 pixels cost 1 + 3 against 5, while 4 pixels cost 1 + 3
  // against 4 and are simply repeated.
  if (1 + Triangle(n, code_budget_) < n) {
    Clear();
    FlushFromClear(n);
  } else {
    for (int64_t i = 0; i < n; ++i) Plain(current_pixel_);
  }
}

void TRLEEncoder::FlushWithTable(int64_t n) {
  int64_t q = n / table_run_length_;
  int64_t left = n % table_run_length_;
  int64_t extra = left > 0 ? 1 : 0;
  // The table would run out: q then fills the budget exactly, Plain clears on the last of these
  // codes, and the rest is sent from that clear.
  if (codes_since_clear_ + q + extra > code_budget_) {
    q = code_budget_ - codes_since_clear_;
    left = n - table_run_length_ * q;
    extra = 1 + Triangle(left, code_budget_);
  }
  if (1 + Triangle(n, code_budget_) < q + extra) {
    Clear();
    FlushFromClear(n);
    return;
  }
  clear_limit_ = code_budget_;
  // Computed before the loop, since a clear inside Plain zeroes table_run_length_.
  const int run_code = base_ + static_cast<int>(table_run_length_) - 2;
  for (int64_t i = 0; i < q; ++i) Plain(run_code);
  if (left > 0) {
    if (clear_flag_) FlushFromClear(left);
    else Plain(left == 1 ? current_pixel_ : base_ + static_cast<int>(left) - 2);
  }
  ResetClearLimit();
}

void TRLEEncoder::Flush(int64_t n) {
  if (n == 1) Plain(current_pixel_);
  else if (clear_flag_) FlushFromClear(n);
  else if (table_run_length_ >= 2 && table_pixel_ == current_pixel_) FlushWithTable(n);
  else FlushByClearOrRepeat(n);
}

void TRLEEncoder::Encode(const uint8_t* pixels, size_t count) {
  Clear();
  current_pixel_ = -1;
  int64_t run = 0;
  for (size_t i = 0; i < count; ++i) {
    const int k = pixels[i];
    if (run > 0 && k != current_pixel_) {
      Flush(run);
      run = 0;
    }
    if (k == current_pixel_) {
      ++run;
    } else {
      current_pixel_ = k;
      run = 1;
    }
  }
  if (run > 0) Flush(run);
}

// ---- one frame's data ----

void WriteImageData(FileBytes& out, const uint8_t* pixels, size_t count, int colour_count, int bits_per_pixel,
                    GifEncodingMethod method) {
  if (colour_count < 256)
    for (size_t i = 0; i < count; ++i)
      if (pixels[i] >= colour_count) throw TGIFException("Color not in color table");
  // GIF's minimum code size is 2 even for a two-colour frame.
  const int m = bits_per_pixel < 2 ? 2 : bits_per_pixel;
  out.push_back(static_cast<uint8_t>(m));
  TGIFWriter writer(out);
  if (method == GifEncodingMethod::RLE) {
    TRLEEncoder encoder(writer, m);
    encoder.Encode(pixels, count);
    encoder.Output(encoder.EndCode());
  } else {
    TLZWEncoder encoder(writer, m);
    encoder.Encode(pixels, count);
    encoder.Output(encoder.EndCode());
  }
  writer.Finish();
  out.push_back(0);
}

}  // namespace ravlo::gif

