/*
 * Prepares one axis of the stretch and runs one pass over it. MakeAxisPlan flattens the
 * contributions into arrays; RunPass chooses a strip function and divides the strips of rows among
 * threads; the strip function writes each weighted sum divided by its weight sum. Output o of
 * source row r lands in row o, pixel r, so a pass transposes and a second one restores the
 * orientation. The plan is only read during a pass, and each thread has its own window and
 * destination blocks, so no locks are needed.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

#include "pixel/Contributors.h"
#include "pixel/ResamplePlan.h"
#include "platform/Error.h"

namespace ravlo::detail {

// For w > 0. DivideClampFloat truncates, so a reciprocal slightly below 1 / w could push an exact
// multiple of w under its true quotient and lose 1; hence the step up to the next float. The check
// in double is exact for the weight sums MakeAxisPlan passes.
float ReciprocalUp(int32_t w) {
  float r = 1.0f / static_cast<float>(w);
  if (static_cast<double>(r) * w < 1.0) r = std::nextafter(r, 2.0f);
  return r;
}

uint8_t DivideClamp(int32_t n, int32_t w) {
  // Both signs may be negative: -600 / -200 is 3. -300 / 256 gives -1, clamped to 0.
  const int32_t q = n / w;  // truncates toward zero
  return static_cast<uint8_t>(std::clamp(q, 0, 255));
}

uint8_t DivideClampFloat(float n, float reciprocal, bool zero_sum) {
  if (zero_sum) {
    // The sum shifted right by 8 bits as an unsigned value: a negative sum becomes very large.
    if (n < 0) return 255;
    return static_cast<uint8_t>(std::min(static_cast<int32_t>(n * (1.0f / 256)), 255));
  }
  // Expects a positive weight sum; MakeAxisPlan flips the signs of the weights where it is
  // negative.
  const float q = std::max(n, 0.0f) * reciprocal;
  return static_cast<uint8_t>(std::min(static_cast<int32_t>(q), 255));
}

AxisPlan MakeAxisPlan(int s, int d, float scale, float radius, FilterKernel kernel) {
  CheckAxis(s, d, scale, radius);
  AxisPlan p;
  p.source = s;
  p.outputs = d;
  p.start.resize(d);
  p.count.resize(d);
  p.offset.resize(d);
  p.reciprocal.resize(d);
  p.zero_sum.resize(d);
  const float w = scale < 1.0f ? radius / scale : radius;
  // Only a capped estimate to save reallocations; the vectors still grow as needed.
  const auto reserve = static_cast<size_t>(d) * static_cast<size_t>(std::min(2.0f * w + 3, 1e6f));
  p.weights.reserve(reserve);
  p.fweights.reserve(reserve);
  std::vector<int64_t> first_position(d);

  // The contributions arrive in order of output and position; every output has at least one. Each
  // output's window runs from its first to its last contribution, zero weights inside it included.
  std::vector<int32_t> cur_w;
  std::vector<int64_t> cur_j;
  int current = -1;
  // Closes the output `current`. Positions skipped for a zero weight get an explicit 0:
  // contributions at 4, 5 and 7 make a window of 4 entries whose third weight is 0.
  const auto flush = [&] {
    const int i = current;
    const int64_t first = cur_j.front();
    first_position[i] = first;
    p.count[i] = static_cast<int>(cur_j.back() - first + 1);
    p.offset[i] = static_cast<int>(p.weights.size());
    p.weights.resize(p.weights.size() + p.count[i], 0);
    int64_t sum = 0, sum_abs = 0;
    for (size_t k = 0; k < cur_w.size(); ++k) {
      p.weights[p.offset[i] + (cur_j[k] - first)] = cur_w[k];
      sum += cur_w[k];
      sum_abs += std::abs(cur_w[k]);
    }
    // Samples reach 255, so with this bound every partial sum is an integer below 2^24, which a
    // float holds exactly; the absolute weights may add up to 65793. One output that fails sends
    // the whole plan to StripInteger.
    const bool exact = sum_abs * 255 < (int64_t(1) << 24) && std::abs(sum) <= kExactWeightSum;
    p.float_exact = p.float_exact && exact;
    p.zero_sum[i] = sum == 0;
    // Negating weights and sum together leaves the quotient unchanged and lets the float code
    // treat negative samples sums as 0. `weights` keeps the original signs for StripInteger.
    const bool negate = sum < 0;
    p.reciprocal[i] = sum == 0 || !exact ? 1.0f / 256 : ReciprocalUp(static_cast<int32_t>(negate ? -sum : sum));
    for (int k = 0; k < p.count[i]; ++k) {
      const int32_t wk = p.weights[p.offset[i] + k];
      p.fweights.push_back(static_cast<float>(negate ? -wk : wk));
    }
    cur_w.clear();
    cur_j.clear();
  };
  ForEachContribution(s, d, scale, radius, kernel, [&](int i, int32_t weight, int64_t j) {
    if (i != current) {
      if (current >= 0) flush();
      current = i;
    }
    cur_w.push_back(weight);
    cur_j.push_back(j);
  });
  // The callback closes an output only when the next one begins, so the last is closed here; with
  // d = 0 there is none.
  if (current >= 0) flush();

  int64_t lo = 0, hi = 0;
  for (int i = 0; i < d; ++i) {
    lo = i ? std::min(lo, first_position[i]) : first_position[i];
    hi = i ? std::max(hi, first_position[i] + p.count[i] - 1) : first_position[i] + p.count[i] - 1;
  }
  // Rounds down for negative values too, where plain division would round toward zero: -5 becomes
  // -16 and 20 becomes 16.
  lo = lo >= 0 ? lo / kBlock * kBlock : -((-lo + kBlock - 1) / kBlock * kBlock);  // entries start on a block
  // Keeps an entry index times kLanes within an int.
  if (hi - lo >= INT32_MAX / kLanes) throw ImageError("resampling window too wide");
  p.ext_begin = lo;
  p.ext_count = static_cast<int>((hi - lo + kBlock) / kBlock * kBlock);
  p.fold.resize(p.ext_count);
  // Edge folding is done once here, for the padding entries as well, so the strip functions can
  // fill whole blocks without testing for the ends of the line.
  for (int e = 0; e < p.ext_count; ++e) p.fold[e] = FoldIndex(lo + e, s);
  p.keep_from.resize(d);
  int span = 0;
  // Runs backwards because keep_from is the smallest start of this and all later outputs: starts
  // 0, 3, 2 give 0, 2, 2. Entries before it are no longer needed, and span is the longest stretch
  // that must be held at once.
  for (int i = d - 1; i >= 0; --i) {
    p.start[i] = static_cast<int>(first_position[i] - lo);
    p.keep_from[i] = i + 1 < d ? std::min(p.start[i], p.keep_from[i + 1]) : p.start[i];
    span = std::max(span, p.start[i] + p.count[i] - p.keep_from[i]);
  }
  // Room for the widest window (from an even entry), a group being built, and enough beyond that for moves
  // to be rare.
  p.window_entries = (span + 1 + kBlock + std::max(span, 240) + kBlock - 1) / kBlock * kBlock;

  p.pair_start.resize(d);
  p.pair_count.resize(d);
  p.pair_offset.resize(d);
  p.pair_weights.reserve(p.fweights.size() / 2 + d);
  // The same weights again, grouped in twos from an even entry. A window of entries 5..8 becomes
  // the pairs (4,5), (6,7), (8,9), with weight 0 for entries 4 and 9.
  for (int i = 0; i < d; ++i) {
    const int first = p.start[i] & ~1, end = p.start[i] + p.count[i];
    p.pair_start[i] = first;
    p.pair_count[i] = (end - first + 1) / 2;
    p.pair_offset[i] = static_cast<int>(p.pair_weights.size());
    const auto weight = [&](int e) -> int32_t {
      return e >= p.start[i] && e < end ? static_cast<int32_t>(p.fweights[p.offset[i] + e - p.start[i]]) : 0;
    };
    // A pair holds 16-bit weights. If one does not fit, RunPass replaces the vector functions with
    // StripGeneric, which does not read the pairs.
    for (int k = 0; k < p.count[i]; ++k)
      p.pairs_fit = p.pairs_fit && std::abs(p.weights[p.offset[i] + k]) <= INT16_MAX;
    // The even entry goes in the low half. The uint16_t casts stop a negative weight's sign bits
    // from spilling into the other half: -1 becomes 0xFFFF.
    for (int e = first; e < end; e += 2)
      p.pair_weights.push_back(static_cast<int32_t>(static_cast<uint16_t>(weight(e)) |
                                                    (static_cast<uint32_t>(static_cast<uint16_t>(weight(e + 1))) << 16)));
  }
  return p;
}

// Expects a plan with float_exact, so the order of the additions cannot change the result. Pixels
// are converted to floats once per window entry and reused by the outputs that overlap there.
void StripGeneric(const AxisPlan& p, const StripIO& io, float* window_floats) {
  EntryWindow window(p, window_floats, kLanes * sizeof(float));
  for (int o = 0; o < p.outputs; ++o) {
    const int start = p.start[o], n = p.count[o];
    window.Ensure(o, start + n, [&](int first, uint8_t* bytes) {
      float* slot = reinterpret_cast<float*>(bytes);
      for (int e = first; e < first + kBlock; ++e, slot += kLanes)
        for (int r = 0; r < kStripRows; ++r) {
          // Rows past io.valid are read as well, through the offset 0 that RunPass gives them;
          // their sums are not written.
          const uint8_t* px = PixelAt(io, r, p.fold[e]);
          // One lane group per channel, so a single weight multiplies all rows and channels of an
          // entry in one plain loop.
          for (int c = 0; c < 3; ++c) slot[c * kStripRows + r] = px[c];
        }
    });
    float acc[kLanes] = {};
    const float* w = p.fweights.data() + p.offset[o];
    const float* entry = reinterpret_cast<const float*>(window.Entry(start));
    for (int t = 0; t < n; ++t, entry += kLanes)
      for (int k = 0; k < kLanes; ++k) acc[k] += w[t] * entry[k];
    uint8_t* out = io.dst + o * io.dst_stride;
    for (int r = 0; r < io.valid; ++r)
      for (int c = 0; c < 3; ++c)
        out[3 * r + c] = DivideClampFloat(acc[c * kStripRows + r], p.reciprocal[o], p.zero_sum[o]);
  }
}

// The path for weights too large for exact floats. It reads the source directly through fold,
// without a window, which is why RunPass allocates no floats for it.
void StripInteger(const AxisPlan& p, const StripIO& io, float*) {
  for (int o = 0; o < p.outputs; ++o) {
    const int32_t* w = p.weights.data() + p.offset[o];
    const int* fold = p.fold.data() + p.start[o];
    uint8_t* out = io.dst + o * io.dst_stride;
    for (int r = 0; r < io.valid; ++r) {
      int32_t sum[3] = {}, sum_w = 0;
      for (int t = 0; t < p.count[o]; ++t) {
        const uint8_t* px = PixelAt(io, r, fold[t]);
        for (int c = 0; c < 3; ++c) sum[c] += w[t] * px[c];
        sum_w += w[t];
      }
      // The unsigned shift for a zero weight sum matches DivideClampFloat: a negative sum gives
      // 255.
      for (int c = 0; c < 3; ++c)
        out[3 * r + c] = sum_w != 0 ? DivideClamp(sum[c], sum_w)
                                    : static_cast<uint8_t>(std::min(static_cast<uint32_t>(sum[c]) >> 8, 255u));
    }
  }
}

// Null and unknown names both mean the automatic choice.
Path ForcedPath(const char* value) {
  const std::string_view v = value ? value : "";
  if (v == "scalar") return Path::kGeneric;
  if (v == "avx2") return Path::kAvx2;
  if (v == "avx512") return Path::kAvx512;
  return Path::kBest;
}

namespace {
// Decided once, at the first call; later changes of the environment variable have no effect.
StripFunction BestStrip() {
  static const StripFunction best = [] {
    const Path forced = ForcedPath(std::getenv("RAVLO_SIMD"));
    // The kBest test also keeps StripFor from calling back into BestStrip while `best` is being
    // initialised. A forced path the processor lacks yields null and falls through to the
    // automatic choice.
    if (forced != Path::kBest && StripFor(forced)) return StripFor(forced);
    if (StripAvx512()) return StripAvx512();
    if (StripAvx2()) return StripAvx2();
    return &StripGeneric;
  }();
  return best;
}
}  // namespace

// An unavailable vector function is null and so cannot equal `best`.
const char* BestPathName() {
  const StripFunction best = BestStrip();
  return best == StripAvx512() ? "avx512" : best == StripAvx2() ? "avx2" : "scalar";
}

// Null for a vector path that is unavailable; RunPass turns that into an ImageError.
StripFunction StripFor(Path path) {
  switch (path) {
    case Path::kBest: return BestStrip();
    case Path::kGeneric: return StripGeneric;
    case Path::kInteger: return StripInteger;
    case Path::kAvx2: return StripAvx2();
    case Path::kAvx512: return StripAvx512();
  }
  return nullptr;
}

void RunPass(const AxisPlan& plan, PassImage src, int rows, PassTarget dst, int threads, Path path) {
  // Exactness comes before the requested path: without float_exact even a forced path gives
  // StripInteger.
  StripFunction strip = plan.float_exact ? StripFor(path) : StripInteger;
  if (!strip) throw ImageError("this processor lacks the chosen resampling path");
  if (!plan.pairs_fit && (strip == StripAvx2() || strip == StripAvx512())) strip = StripGeneric;
  const int strips = (rows + kStripRows - 1) / kStripRows;
  // No more threads than strips, but one even for zero rows; the inner max keeps the clamp's
  // bounds in order.
  threads = std::clamp(threads, 1, std::max(strips, 1));
  const size_t floats = strip == StripInteger ? 0 : static_cast<size_t>(plan.window_entries) * kLanes;
  // Each strip builds the entries it reads, so the windows need no clearing.
  std::vector<std::unique_ptr<float[]>> windows(threads);
  for (auto& w : windows) w.reset(new float[floats]);

  auto work = [&](int t) {
    // Consecutive ranges without gaps: 10 strips on 4 threads split at 0, 2, 5, 7, 10.
    const int first = static_cast<int>(static_cast<int64_t>(strips) * t / threads);
    const int last = static_cast<int>(static_cast<int64_t>(strips) * (t + 1) / threads);
    StripIO io;
    io.block_stride = src.block_stride;
    io.dst_stride = dst.row_stride;
    for (int k = first; k < last; ++k) {
      const int row0 = k * kStripRows;
      io.valid = std::min(kStripRows, rows - row0);
      io.src = src.base + static_cast<size_t>(row0) * src.row_stride;
      // In a short last strip the surplus rows repeat the strip's first row, so reads stay inside
      // the source.
      for (int r = 0; r < kStripRows; ++r) io.row_offset[r] = r < io.valid ? r * static_cast<int64_t>(src.row_stride) : 0;
      io.dst = dst.base + static_cast<size_t>(k) * dst.block_stride;
      strip(plan, io, windows[t].get());
    }
  };
  if (threads == 1) {
    work(0);
    return;
  }
  std::vector<std::thread> pool;
  try {
    for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  } catch (...) {
    // Threads already started use this function's locals, and destroying a joinable std::thread
    // ends the program, so they are joined before the exception leaves.
    for (std::thread& th : pool) th.join();
    throw;
  }
  // The calling thread does share 0 itself.
  work(0);
  for (std::thread& th : pool) th.join();
}

}  // namespace ravlo::detail
