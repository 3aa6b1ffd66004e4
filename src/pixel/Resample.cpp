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

namespace ravlo {

namespace {
std::atomic<int> g_threads{0};  // 0: the processor's cores

// Below this many multiply-adds a resize stays on the calling thread: starting threads would cost more.
constexpr int64_t kWorkPerThread = int64_t(1) << 22;
}  // namespace

void SetPixelThreads(int threads) { g_threads = std::max(threads, 0); }

int PixelThreads() {
  const int t = g_threads;
  if (t > 0) return t;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void ResampleInto(TFilterKernel kernel, float radius, const TBitmap& source, TBitmap& target) {
  detail::ResampleIntoWith(kernel, radius, source, target, detail::Path::kBest, 0);
}

void detail::ResampleIntoWith(TFilterKernel kernel, float radius, const TBitmap& source, TBitmap& target,
                              detail::Path path, int threads) {
  const int sw = source.Width(), sh = source.Height();
  const int dw = target.Width(), dh = target.Height();
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
  if (source.GetPixelFormat() != PixelFormat::pf24bit || target.GetPixelFormat() != PixelFormat::pf24bit)
    throw ImageError("resampling needs 24-bit bitmaps");

  const detail::AxisPlan across = detail::MakeAxisPlan(sw, dw, AxisScale(sw, dw), radius, kernel);
  // The intermediate, stored transposed: row x holds column x of the horizontally scaled image.
  CheckImageSize(sh, dw, 3);
  const size_t it_stride = 3 * static_cast<size_t>(sh);
  // Every byte is written by the first pass before the second reads it.
  const std::unique_ptr<uint8_t[]> intermediate(new uint8_t[it_stride * dw]);
  const detail::AxisPlan down = detail::MakeAxisPlan(sh, dh, AxisScale(sh, dh), radius, kernel);

  const auto taps = [](const detail::AxisPlan& p) {
    return p.outputs ? static_cast<int64_t>(p.weights.size()) / p.outputs : 0;
  };
  const int64_t work = 3 * (int64_t(dw) * sh * taps(across) + int64_t(dw) * dh * taps(down));
  if (threads <= 0) threads = static_cast<int>(std::clamp<int64_t>(work / kWorkPerThread, 1, PixelThreads()));

  detail::RunPass(across, source.Bits(), source.Stride(), sh, intermediate.get(), it_stride, threads, path);
  detail::RunPass(down, intermediate.get(), it_stride, dw, target.Bits(), target.Stride(), threads, path);
}

void StretchResample(int new_width, int new_height, int filter_index, float radius, TBitmap& bitmap) {
  const FilterInfo& filter = Filter(filter_index);
  if (radius == 0) radius = filter.radius;
  TBitmap target(new_width, new_height, PixelFormat::pf24bit);
  if (bitmap.GetPixelFormat() == PixelFormat::pf24bit) {
    ResampleInto(filter.kernel, radius, bitmap, target);
  } else {
    TBitmap source = bitmap;
    source.SetPixelFormat(PixelFormat::pf24bit);
    ResampleInto(filter.kernel, radius, source, target);
  }
  bitmap = std::move(target);
}

}  // namespace ravlo
