/*
 * Hands out pixel buffers from two sources: operator new below kPooledBlockBytes, and a
 * process-wide pool of mmap blocks from there up. A nonzero capacity_ marks a pooled block, which
 * tells the destructor whether to delete the bytes or return the block. The pool keeps returned
 * blocks for later requests while its two caps allow and unmaps the rest; one mutex guards the
 * list and its byte total together.
 */
#include "platform/PixelMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace ravlo {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// What the pool keeps for the next file at most: a few images' worth.
constexpr size_t kKeptBytes = size_t(1) << 30;
constexpr size_t kKeptBlocks = 16;

struct Block {
  uint8_t* data;
  size_t capacity;
};

class Pool {
 public:
  // A block of at least `size` bytes; `fresh` tells whether its pages were never touched (zero).
  Block Acquire(size_t size, bool* fresh) {
    {
      std::lock_guard lock(mutex_);
      auto best = free_.end();
      // Best fit: the smallest kept block that is large enough, so a bigger one stays free for a
      // bigger request.
      for (auto it = free_.begin(); it != free_.end(); ++it)
        if (it->capacity >= size && (best == free_.end() || it->capacity < best->capacity)) best = it;
      if (best != free_.end()) {
        const Block b = *best;
        free_.erase(best);
        kept_ -= b.capacity;
        *fresh = false;
        return b;
      }
    }
    *fresh = true;
    return Map(size);
  }

  void Release(Block b) {
    {
      std::lock_guard lock(mutex_);
      if (kept_ + b.capacity <= kKeptBytes && free_.size() < kKeptBlocks) {
        free_.push_back(b);
        kept_ += b.capacity;
        return;
      }
    }
    munmap(b.data, b.capacity);
  }

  void Clear() {
    std::vector<Block> blocks;
    {
      std::lock_guard lock(mutex_);
      blocks.swap(free_);
      kept_ = 0;
    }
    for (const Block& b : blocks) munmap(b.data, b.capacity);
  }

 private:
  // A new mapping aligned to a huge page, so that the kernel can back it with huge pages.
  static Block Map(size_t size) {
    const size_t capacity = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* raw = mmap(nullptr, capacity + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto* p = static_cast<uint8_t*>(raw);
    // mmap promises only ordinary page alignment, hence the spare huge page. A request of 3 MiB
    // rounds up to 4 and maps 6; if it starts 1 MiB past a boundary, 1 MiB is cut off in front and
    // 1 MiB behind.
    const size_t lead = (kHugePage - reinterpret_cast<uintptr_t>(p) % kHugePage) % kHugePage;
    if (lead) munmap(p, lead);
    if (kHugePage - lead) munmap(p + lead + capacity, kHugePage - lead);
    p += lead;
    madvise(p, capacity, MADV_HUGEPAGE);
    return {p, capacity};
  }

  std::mutex mutex_;
  std::vector<Block> free_;
  size_t kept_ = 0;
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never destroyed: buffers may be released during exit
  return *pool;
}

}  // namespace

PixelMemory::PixelMemory(size_t size, bool zero) : size_(size) {
  if (size == 0) return;
  if (size < kPooledBlockBytes) {
    data_ = zero ? new uint8_t[size]() : new uint8_t[size];
    return;
  }
  bool fresh = false;
  const Block b = ThePool().Acquire(size, &fresh);
  data_ = b.data;
  capacity_ = b.capacity;
  // Fresh anonymous pages are already zero; filling them would touch every page for nothing.
  if (zero && !fresh) std::memset(data_, 0, size);
}

PixelMemory::PixelMemory(const PixelMemory& other) : PixelMemory(other.size_, false) {
  if (size_) std::memcpy(data_, other.data_, size_);
}

PixelMemory& PixelMemory::operator=(const PixelMemory& other) {
  // The copy is complete before the old buffer is given up, so a failed allocation leaves this
  // object unchanged.
  if (this != &other) PixelMemory(other).Swap(*this);
  return *this;
}

PixelMemory::~PixelMemory() {
  // Tests data_ rather than size_, because Truncate(0) still leaves memory to give back.
  if (!data_) return;
  if (capacity_) ThePool().Release({data_, capacity_});
  else delete[] data_;
}

void PixelMemory::Swap(PixelMemory& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
}

void ReleasePooledMemory() { ThePool().Clear(); }

void KeepFreedMemoryForReuse() {
  constexpr int kKeep = 1 << 30;
  mallopt(M_MMAP_THRESHOLD, kKeep);
  mallopt(M_TRIM_THRESHOLD, kKeep);
}

void ReturnFreedMemory() {
  // A separate step, since malloc_trim does not reach blocks that came straight from mmap.
  ReleasePooledMemory();
  malloc_trim(0);
}

}  // namespace ravlo
