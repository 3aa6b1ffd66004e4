#include "pixel/Resample.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "pixel/Contributors.h"
#include "pixel/ResamplePlan.h"
#include "platform/Error.h"
#include "platform/Limits.h"
#include "platform/PixelMemory.h"

namespace ravlo {

namespace {
std::atomic<int> g_threads{0};  // 0: the processor's cores

// Below this many multiply-adds a resize stays on the calling thread: starting threads would cost more.
constexpr int64_t kWorkPerThread = int64_t(1) << 22;

int64_t TapsPerOutput(const detail::AxisPlan& p) {
  return p.outputs ? static_cast<int64_t>(p.weights.size()) / p.outputs : 0;
}

// The threads that `work` multiply-adds are worth.
int ThreadsFor(int64_t work) {
  return static_cast<int>(std::clamp<int64_t>(work / kWorkPerThread, 1, PixelThreads()));
}
}  // namespace

void SetPixelThreads(int threads) { g_threads = std::max(threads, 0); }

int PixelThreads() {
  const int t = g_threads;
  if (t > 0) return t;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void ResampleInto(FilterKernel kernel, float radius, const TBitmap& source, TBitmap& target) {
  detail::ResampleIntoWith(kernel, radius, source, target, detail::Path::kBest, 0);
}

void detail::ResampleIntoWith(FilterKernel kernel, float radius, const TBitmap& source, TBitmap& target,
                              detail::Path path, int threads) {
  const int sw = source.Width(), sh = source.Height();
  const int dw = target.Width(), dh = target.Height();
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
  if (source.GetPixelFormat() != PixelFormat::pf24bit || target.GetPixelFormat() != PixelFormat::pf24bit)
    throw ImageError("resampling needs 24-bit bitmaps");

  // The horizontally scaled intermediate, transposed (row x holds its column x) and stored block-major:
  // block k holds pixels 16k..16k+15 of every row, 48 bytes per row. The first pass writes it front to back.
  CheckImageSize(sh, dw, 3);
  const detail::AxisPlan across = detail::MakeAxisPlan(sw, dw, AxisScale(sw, dw), radius, kernel);
  const detail::AxisPlan down = detail::MakeAxisPlan(sh, dh, AxisScale(sh, dh), radius, kernel);
  const int blocks = (sh + detail::kBlock - 1) / detail::kBlock;
  const size_t block_bytes = static_cast<size_t>(dw) * 3 * detail::kBlock;
  // Every byte the second pass reads is written by the first; the slack covers vector loads that read a few
  // bytes past the last pixel they use.
  PixelMemory intermediate_memory(block_bytes * blocks + 64, false);
  uint8_t* const intermediate = intermediate_memory.data();

  if (threads <= 0)
    threads = ThreadsFor(3 * (int64_t(dw) * sh * TapsPerOutput(across) + int64_t(dw) * dh * TapsPerOutput(down)));

  const size_t block = 3 * detail::kBlock;
  detail::RunPass(across, {source.Bits(), source.Stride(), block}, sh, {intermediate, block, block_bytes},
                  threads, path);
  detail::RunPass(down, {intermediate, block, block_bytes}, dw, {target.Bits(), target.Stride(), block},
                  threads, path);
}

void StretchResample(int new_width, int new_height, int filter_index, float radius, TBitmap& bitmap) {
  const FilterInfo& filter = Filter(filter_index);
  if (radius == 0) radius = filter.radius;
  // Every pixel of the target is written (a target with a side of 0 has none).
  TBitmap target(new_width, new_height, PixelFormat::pf24bit, TBitmap::Uninitialised{});
  if (bitmap.GetPixelFormat() == PixelFormat::pf24bit) {
    ResampleInto(filter.kernel, radius, bitmap, target);
  } else {
    TBitmap source = bitmap;
    source.SetPixelFormat(PixelFormat::pf24bit);
    ResampleInto(filter.kernel, radius, source, target);
  }
  bitmap = std::move(target);
}

struct StreamResample::State {
  detail::AxisPlan across, down;
  int sw = 0, sh = 0, dw = 0, dh = 0;
  int strip = 0;  // strips pushed
  size_t block_bytes = 0;
  PixelMemory intermediate;
  PixelMemory rows;  // the strip being filled
  size_t row_bytes = 0;
};

StreamResample::StreamResample(int sw, int sh, int dw, int dh, int filter_index, float radius)
    : state_(std::make_unique<State>()) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) throw ImageError("a streamed resize needs sides above 0");
  const FilterInfo& filter = Filter(filter_index);
  if (radius == 0) radius = filter.radius;
  State& s = *state_;
  s.sw = sw, s.sh = sh, s.dw = dw, s.dh = dh;
  // The checks and plans of ResampleInto, in its order.
  CheckImageSize(dw, dh, 3);
  CheckImageSize(sh, dw, 3);
  s.across = detail::MakeAxisPlan(sw, dw, AxisScale(sw, dw), radius, filter.kernel);
  s.down = detail::MakeAxisPlan(sh, dh, AxisScale(sh, dh), radius, filter.kernel);
  const int blocks = (sh + detail::kBlock - 1) / detail::kBlock;
  s.block_bytes = static_cast<size_t>(dw) * 3 * detail::kBlock;
  s.intermediate = PixelMemory(s.block_bytes * blocks + 64, false);
  CheckImageSize(sw, kStripRows, 3);
  s.row_bytes = static_cast<size_t>(sw) * 3;
  s.rows = PixelMemory(s.row_bytes * kStripRows + 64, false);
}

StreamResample::~StreamResample() = default;

uint8_t* StreamResample::StripRow(int r) { return state_->rows.data() + static_cast<size_t>(r) * state_->row_bytes; }

void StreamResample::PushStrip(int rows) {
  State& s = *state_;
  const size_t block = 3 * detail::kBlock;
  detail::RunPass(s.across, {s.rows.data(), s.row_bytes, block}, rows,
                  {s.intermediate.data() + static_cast<size_t>(s.strip) * s.block_bytes, block, s.block_bytes}, 1);
  ++s.strip;
}

TBitmap StreamResample::Finish() {
  State& s = *state_;
  TBitmap target(s.dw, s.dh, PixelFormat::pf24bit, TBitmap::Uninitialised{});
  const int threads = ThreadsFor(3 * int64_t(s.dw) * s.dh * TapsPerOutput(s.down));
  const size_t block = 3 * detail::kBlock;
  detail::RunPass(s.down, {s.intermediate.data(), block, s.block_bytes}, s.dw,
                  {target.Bits(), target.Stride(), block}, threads);
  return target;
}

}  // namespace ravlo
