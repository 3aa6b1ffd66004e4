// Memory for pixels. Large buffers (bitmaps, a resize's intermediate, whole files) come from a small pool
// of mapped blocks that outlives each file: a batch touches the same pages file after file instead of
// paying the system for fresh zeroed pages every time (on some machines a first touch costs tens of
// microseconds per 4 KiB page). Blocks of megabytes ask for transparent huge pages. Safe to use from any
// thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

namespace ravlo {

// An owned buffer of at least `size` bytes; contents undefined unless zero-filled on request. Copying
// copies the bytes.
class PixelMemory {
 public:
  PixelMemory() = default;
  explicit PixelMemory(size_t size, bool zero = true);
  PixelMemory(const PixelMemory& other);
  PixelMemory(PixelMemory&& other) noexcept { Swap(other); }
  PixelMemory& operator=(const PixelMemory& other);
  PixelMemory& operator=(PixelMemory&& other) noexcept {
    PixelMemory(std::move(other)).Swap(*this);
    return *this;
  }
  ~PixelMemory();

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* begin() { return data_; }
  uint8_t* end() { return data_ + size_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  // Keeps only the first n bytes (n <= size()).
  void Truncate(size_t n) { size_ = n < size_ ? n : size_; }

  void Swap(PixelMemory& other) noexcept;

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;  // 0: from operator new; otherwise a pooled block of this many bytes
};

// Blocks of at least this many bytes come from the pool.
constexpr size_t kPooledBlockBytes = size_t(1) << 20;

// Gives every block the pool keeps back to the system (for tests and long-lived programs between batches).
void ReleasePooledMemory();

// Asks the C library to keep freed memory for the next allocation instead of returning it to the system at
// once (large blocks from its heap, no trimming of the heap's top below 1 GiB), so that the buffers of one
// file serve the next without fresh page faults. Called once at start by the programs.
void KeepFreedMemoryForReuse();
// Between batches: the pool's blocks and the C library's free memory go back to the system.
void ReturnFreedMemory();

}  // namespace ravlo
