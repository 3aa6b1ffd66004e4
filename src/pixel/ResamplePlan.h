// Inside the resampler: one axis of the two-pass stretch as the fast passes apply it.
//
// A pass reads an image whose rows run along the axis and writes the transposed result: output position o of
// source row y lands in row o, pixel y of the target. Run twice (rows of the source, then rows of that
// transposed intermediate) it gives the stretched image with both passes walking contiguous memory.
//
// The source rows are taken 16 at a time (a strip). The strip is turned into column entries: one entry
// per source position of the axis, holding the blue, green and red samples of the 16 rows as floats
// (lane c * 16 + r). Every output position then takes one weighted sum of consecutive entries and
// divides it.
//
// Sums in floats are exact: samples and weights are integers, |weight| <= 256, and each position checks
// that 255 * sum|weight| stays below 2^24, so every partial sum is an integer a float holds exactly and
// the order of the additions does not matter. The division by the weight sum w is a multiplication by
// 1/|w| rounded up to a float, then truncation: for 0 <= n < 2^24 and |w| <= 21845 that gives n div |w|
// exactly while the quotient is below 256 (n/|w| <= q + 1 - 1/|w|, and the rounding errors of the
// reciprocal and the product stay below 1.5 * 256 * 2^-23 < 1/|w|), and at least 256 when the quotient is.
// A position whose sum is negative has its weights negated, which leaves the quotient unchanged. Positions
// outside these bounds send the whole pass to the plain integer path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixel/Filters.h"
#include "platform/Bitmap.h"

namespace ravlo::detail {

constexpr int kStripRows = 16;
constexpr int kLanes = 3 * kStripRows;
constexpr int kExactWeightSum = 21845;

struct AxisPlan {
  int source = 0;              // pixels along the axis in the source
  int outputs = 0;             // pixels along the axis in the target
  int64_t ext_begin = 0;       // unfolded source position of entry 0
  int ext_count = 0;           // entries a strip needs
  std::vector<int> fold;       // the source pixel each entry reads
  std::vector<int> start;      // per output: its first entry
  std::vector<int> count;      // per output: entries in its window (zero weights inside included)
  std::vector<int> offset;     // per output: its first weight
  std::vector<int32_t> weights;    // the weights as computed
  std::vector<float> fweights;     // the same, negated where their sum is negative
  std::vector<float> reciprocal;   // 1 / |sum| rounded up; 1/256 where the sum is 0
  std::vector<uint8_t> zero_sum;   // the sum of the weights is 0 (they cancel)
  bool float_exact = true;         // every position keeps the bounds above
};

AxisPlan MakeAxisPlan(int s, int d, float scale, float radius, TFilterKernel kernel);

// The result of n / w for one sample, clamped to 0..255, as every path computes it. w != 0.
uint8_t DivideClamp(int32_t n, int32_t w);
// The same on the float path: n is the sum with the position's (possibly negated) weights.
uint8_t DivideClampFloat(float n, float reciprocal, bool zero_sum);
// 1 / w rounded up to a float (w > 0).
float ReciprocalUp(int32_t w);

// One strip: rows[0..15] are the strip's source rows (rows past `valid` repeat row 0 and are not written);
// the outputs are written to dst + o * dst_stride + 3 * first_pixel. buffer holds
// StripBufferFloats(plan) floats.
using StripFunction = void (*)(const AxisPlan& plan, const uint8_t* const* rows, int valid, uint8_t* dst,
                               size_t dst_stride, int first_pixel, float* buffer);
size_t StripBufferFloats(const AxisPlan& plan);

void StripGeneric(const AxisPlan&, const uint8_t* const*, int, uint8_t*, size_t, int, float*);
void StripInteger(const AxisPlan&, const uint8_t* const*, int, uint8_t*, size_t, int, float*);
// Null where the processor or the build lacks the instructions.
StripFunction StripAvx2();
StripFunction StripAvx512();

enum class Path { kBest, kGeneric, kInteger, kAvx2, kAvx512 };
// The strip function of a path; null where the processor lacks it. kBest: AVX-512, AVX2 or generic.
StripFunction StripFor(Path path);

// Runs the pass over `rows` source rows (each plan.source pixels) into plan.outputs target rows (each `rows`
// pixels), on up to `threads` threads. A plan outside the exact float bounds always takes the integer path.
void RunPass(const AxisPlan& plan, const uint8_t* src, size_t src_stride, int rows, uint8_t* dst,
             size_t dst_stride, int threads, Path path = Path::kBest);

// ResampleInto on a chosen path and number of threads (0: as many as the work is worth).
void ResampleIntoWith(TFilterKernel kernel, float radius, const TBitmap& source, TBitmap& target, Path path,
                      int threads);

}  // namespace ravlo::detail
