// The pixel operations on a real photograph: a 4000 x 3000 picture to 1024 x 768 with every filter (input
// megapixels per second), sharpening and a 45-degree turn of the result.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "pixel/Filters.h"
#include "pixel/Resample.h"
#include "pixel/ResamplePlan.h"
#include "pixel/Rotate.h"
#include "pixel/Sharpen.h"

namespace {

namespace fs = std::filesystem;
using namespace ravlo;

// The photograph, decoded once through a PPM written by ImageMagick.
const TBitmap& Photo() {
  // The lambda runs on the first call only, and each benchmark makes that call before its timed
  // loop, so the conversion and the file read stay out of the measured time.
  static const TBitmap photo = [] {
    const fs::path jpeg = fs::path(RAVLO_BENCH_PHOTOS) / "20_upscaled_Wood.jpg";
    char dir_template[] = "/tmp/ravlo-bench-XXXXXX";
    if (!mkdtemp(dir_template)) throw std::runtime_error("no temporary folder");
    const fs::path ppm = fs::path(dir_template) / "photo.ppm";
    // Depth 8 gives the maxval of 255 that the check below demands, because the reading loop takes
    // one byte per sample.
    const std::string cmd = "/usr/bin/convert '" + jpeg.string() + "' -depth 8 '" + ppm.string() + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("convert failed on " + jpeg.string());
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    // Skips the one whitespace byte that ends the header; left in, it would shift every sample by
    // one byte.
    in.get();
    if (magic != "P6" || maxval != 255) throw std::runtime_error("unexpected PPM");
    TBitmap b(w, h, PixelFormat::pf24bit);
    // PPM rows have no padding, so 4000 pixels are exactly 12000 bytes, while each bitmap row is
    // found through ScanLine.
    std::string row(3 * static_cast<size_t>(w), '\0');
    for (int y = 0; y < h; ++y) {
      in.read(row.data(), static_cast<std::streamsize>(row.size()));
      uint8_t* out = b.ScanLine(y);
      for (int x = 0; x < w; ++x) {  // RGB to the bitmap's blue, green, red
        out[3 * x] = static_cast<uint8_t>(row[3 * x + 2]);
        out[3 * x + 1] = static_cast<uint8_t>(row[3 * x + 1]);
        out[3 * x + 2] = static_cast<uint8_t>(row[3 * x]);
      }
    }
    fs::remove_all(dir_template);
    return b;
  }();
  return photo;
}

void BM_Resize(benchmark::State& state) {
  const int filter = static_cast<int>(state.range(0));
  // The thread count outlives this function, so it is put back to 0 at the end and does not carry
  // over to later benchmarks.
  SetPixelThreads(static_cast<int>(state.range(1)));
  const TBitmap& src = Photo();
  // Allocated once, outside the loop, so that the iterations time the resampling alone.
  TBitmap target(1024, 768, PixelFormat::pf24bit);
  for (auto _ : state) {
    ResampleInto(Filter(filter).kernel, Filter(filter).radius, src, target);
    benchmark::DoNotOptimize(target.Bits());
  }
  state.SetLabel(std::string(Filter(filter).name) + " " + detail::BestPathName());  // RAVLO_SIMD forces a path
  // Counts source pixels: 4000 x 3000 is 12 megapixels per iteration, so 100 iterations in 2
  // seconds show 600.
  state.counters["MP/s"] = benchmark::Counter(src.Width() * double(src.Height()) / 1e6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
  SetPixelThreads(0);
}
// Seven filters on one thread, then filters 5 and 6 on two. Wall time is used because the main
// thread's CPU time would miss work done on other threads.
BENCHMARK(BM_Resize)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1}})
    ->Args({5, 2})
    ->Args({6, 2})
    ->ArgNames({"filter", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Shrinks its own copy in place, so the shared photograph keeps its full size.
TBitmap Resized() {
  TBitmap b = Photo();
  StretchResample(1024, 768, kFilterLanczos3, 0, b);
  return b;
}

void BM_Sharpen(benchmark::State& state) {
  // Argument 0 sharpens the 1024 x 768 picture, 1 the full photograph.
  const TBitmap src = state.range(0) ? Photo() : Resized();
  TBitmap dst(src.Width(), src.Height(), PixelFormat::pf24bit);  // as the resize step's working image
  for (auto _ : state) {
    SharpenBitmap(src, dst, 2.0f);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.SetLabel(std::to_string(src.Width()) + "x" + std::to_string(src.Height()));
  state.counters["MP/s"] = benchmark::Counter(src.Width() * double(src.Height()) / 1e6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sharpen)->Arg(0)->Arg(1)->ArgName("photo")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rotate45(benchmark::State& state) {
  const TBitmap src = Resized();
  for (auto _ : state) {
    // The turn changes its bitmap in place, so each iteration starts from a new copy, whose cost
    // is timed too.
    TBitmap b = src;
    RotateBitmap(b, MakeColor(255, 255, 255), 45);
    benchmark::DoNotOptimize(b.Bits());
  }
  state.SetLabel("1024x768");
  // Counts the pixels before the turn, about 0.79 megapixels per iteration.
  state.counters["MP/s"] = benchmark::Counter(src.Width() * double(src.Height()) / 1e6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Rotate45)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
