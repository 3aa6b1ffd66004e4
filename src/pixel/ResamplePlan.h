// Inside the resampler: one axis of the two-pass stretch as the fast passes apply it.
//
// A pass reads an image whose rows run along the axis and writes the transposed result: output position o
// of source row y becomes pixel y of output row o. Run twice (on the source, then on that transposed
// intermediate) it gives the stretched image, and both passes read along rows.
//
// Images are addressed in blocks of 16 pixels: pixel j of row r lies at
//   base + r * row_stride + (j / 16) * block_stride + 3 * (j % 16).
// A bitmap is the case block_stride = 48. The intermediate is stored block-major instead (row_stride 48,
// block_stride 48 * rows), so that the first pass writes it front to back and the second reads 16 rows of
// 16 pixels as one run of 768 bytes.
//
// The rows are taken 16 at a time (a strip). A strip is turned into column entries, one per source position
// along the axis, holding the blue, green and red samples of its 16 rows as floats (lane c * 16 + r; the
// AVX2 and AVX-512 strips keep two entries at a time as 16-bit pairs instead), built 16 positions at a time
// into a sliding window just ahead of the outputs that read them. Each output
// position takes one weighted sum of consecutive entries and divides it.
//
// Sums in floats are exact: samples and weights are integers, |weight| <= 256, and each position checks
// that 255 * sum|weight| stays below 2^24, so every partial sum is an integer a float holds exactly and
// the order of the additions does not matter. The division by the weight sum w is a multiplication by
// 1/|w| rounded up to a float, then truncation: for 0 <= n < 2^24 and |w| <= 21845 that gives n div |w|
// exactly while the quotient is below 256 (n/|w| <= q + 1 - 1/|w|, and the rounding errors of the
// reciprocal and the product stay below 1.5 * 256 * 2^-23 < 1/|w|), and at least 256 when the quotient is.
// A position whose sum is negative has its weights negated, which leaves the quotient unchanged. Positions
// outside these bounds send the whole pass to the plain integer path. The same bounds keep the 32-bit
// integer sums of the paths that multiply 16-bit samples by 16-bit weights exact, every partial sum included.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <vector>

#include "pixel/Filters.h"
#include "platform/Bitmap.h"

namespace ravlo::detail {

constexpr int kStripRows = 16;
constexpr int kLanes = 3 * kStripRows;
constexpr int kBlock = 16;  // pixels in a block of the image layout, and entries built at a time
constexpr int kExactWeightSum = 21845;

struct AxisPlan {
  int source = 0;              // pixels along the axis in the source
  int outputs = 0;             // pixels along the axis in the target
  int64_t ext_begin = 0;       // unfolded source position of entry 0, a multiple of 16
  int ext_count = 0;           // entries the outputs read, rounded up to a multiple of 16
  std::vector<int> fold;       // the source pixel each entry reads
  std::vector<int> start;      // per output: its first entry
  std::vector<int> count;      // per output: entries in its window (zero weights inside included)
  std::vector<int> offset;     // per output: its first weight
  std::vector<int> keep_from;  // per output: the smallest first entry of it and every later output
  int window_entries = 0;      // entries a strip keeps at once
  std::vector<int32_t> weights;    // the weights as computed
  std::vector<float> fweights;     // the same, negated where their sum is negative
  std::vector<float> reciprocal;   // 1 / |sum| rounded up; 1/256 where the sum is 0
  std::vector<uint8_t> zero_sum;   // the sum of the weights is 0 (they cancel)
  bool float_exact = true;         // every position keeps the bounds above
  // The same weights as 16-bit pairs for paths that multiply two entries at once: output o reads
  // pair_count[o] pairs of entries from entry pair_start[o] (even) on, with pair_weights[pair_offset[o]..]
  // holding the weights of each pair's first entry in the low half and its second in the high half (0 for
  // entries outside the window). Their 32-bit sums are exact where the float bounds hold and every weight
  // fits in 16 bits (pairs_fit); the filters' weights are at most 256 in magnitude, a custom kernel's may not be.
  bool pairs_fit = true;
  std::vector<int> pair_start;
  std::vector<int> pair_count;
  std::vector<int> pair_offset;
  std::vector<int32_t> pair_weights;
};

AxisPlan MakeAxisPlan(int s, int d, float scale, float radius, FilterKernel kernel);

// The result of n / w for one sample, clamped to 0..255, as every path computes it. w != 0.
uint8_t DivideClamp(int32_t n, int32_t w);
// The same on the float path: n is the sum with the position's (possibly negated) weights.
uint8_t DivideClampFloat(float n, float reciprocal, bool zero_sum);
// 1 / w rounded up to a float (w > 0).
float ReciprocalUp(int32_t w);

// One strip of a pass.
struct StripIO {
  const uint8_t* src;               // row 0 of the strip
  int64_t row_offset[kStripRows];   // from src to each row; rows past `valid` repeat row 0
  size_t block_stride;
  int valid;                        // rows of the strip that exist
  uint8_t* dst;                     // output 0 of the strip (3 * valid bytes per output)
  size_t dst_stride;                // from one output to the next
};
inline const uint8_t* PixelAt(const StripIO& io, int r, int64_t j) {
  return io.src + io.row_offset[r] + static_cast<size_t>(j >> 4) * io.block_stride + 3 * (j & 15);
}

// window holds plan.window_entries * kLanes floats.
using StripFunction = void (*)(const AxisPlan& plan, const StripIO& io, float* window);

void StripGeneric(const AxisPlan& plan, const StripIO& io, float* window);
void StripInteger(const AxisPlan& plan, const StripIO& io, float* window);
// Null where the processor or the build lacks the instructions. Both read the entries in 16-bit pairs.
StripFunction StripAvx2();
StripFunction StripAvx512();

enum class Path { kBest, kGeneric, kInteger, kAvx2, kAvx512 };
// The strip function of a path; null where the processor lacks it. kBest: the path RAVLO_SIMD names where
// the processor has it, otherwise AVX-512, AVX2 or generic.
StripFunction StripFor(Path path);
// The path the variable RAVLO_SIMD names: "scalar" (generic), "avx2", "avx512"; kBest for anything else.
// The process reads it once, so that every path can be measured and tested on one machine.
Path ForcedPath(const char* value);
// The path kBest takes on this processor under this process's RAVLO_SIMD: "avx512", "avx2" or "scalar".
const char* BestPathName();

// An image as the passes address it (see above).
struct PassImage {
  const uint8_t* base;
  size_t row_stride;
  size_t block_stride;
};
struct PassTarget {
  uint8_t* base;
  size_t row_stride;
  size_t block_stride;
};

// Runs the pass over `rows` source rows (each plan.source pixels) into plan.outputs target rows (each `rows`
// pixels), on up to `threads` threads. A plan outside the exact float bounds always takes the integer path;
// one whose weights do not fit the pair paths takes the generic path in their place.
void RunPass(const AxisPlan& plan, PassImage src, int rows, PassTarget dst, int threads,
             Path path = Path::kBest);

// ResampleInto on a chosen path and number of threads (0: as many as the work is worth).
void ResampleIntoWith(FilterKernel kernel, float radius, const TBitmap& source, TBitmap& target, Path path,
                      int threads);

// The sliding window of a strip: entries are built 16 at a time at the end; when the window is full, the
// entries still needed move to its front (from an even entry on, for paths that store entries in pairs).
class EntryWindow {
 public:
  EntryWindow(const AxisPlan& plan, void* window, size_t entry_bytes)
      : plan_(plan), window_(static_cast<uint8_t*>(window)), entry_bytes_(entry_bytes) {}
  // Makes entries up to (excluding) `end` available for output o; calls build(entry, slot) for each group
  // of 16 new entries, slot pointing to the window's bytes for the first of them.
  template <class Build>
  void Ensure(int o, int end, Build&& build) {
    while (built_ < end) {
      if (built_ + kBlock - base_ > plan_.window_entries) {
        const int keep = std::min(plan_.keep_from[o], built_) & ~1;
        std::memmove(window_, window_ + static_cast<size_t>(keep - base_) * entry_bytes_,
                     static_cast<size_t>(built_ - keep) * entry_bytes_);
        base_ = keep;
      }
      build(built_, window_ + static_cast<size_t>(built_ - base_) * entry_bytes_);
      built_ += kBlock;
    }
  }
  const uint8_t* Entry(int e) const { return window_ + static_cast<size_t>(e - base_) * entry_bytes_; }

 private:
  const AxisPlan& plan_;
  uint8_t* window_;
  size_t entry_bytes_;
  int base_ = 0;   // entry in slot 0
  int built_ = 0;  // entries built so far
};

}  // namespace ravlo::detail
