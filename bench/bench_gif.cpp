// The GIF writer on a real photograph: reduction to the optimised palette with Floyd-Steinberg and the
// LZW file, as the batch does it, and its parts. The photograph is turned into PPM once with
// ImageMagick, so the benchmark does not depend on our JPEG reader.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "encoders/Writers.h"
#include "encoders/gif/ColorQuantizer.h"
#include "encoders/gif/ColorReduction.h"

namespace {

using namespace ravlo;

// Reads a binary PPM with maxval 255 (as ImageMagick writes it) into a 24-bit bitmap.
TBitmap ReadPpm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || w <= 0 || h <= 0) throw std::runtime_error("unexpected PPM " + path.string());
  std::vector<char> rgb(static_cast<size_t>(w) * h * 3);
  in.read(rgb.data(), static_cast<std::streamsize>(rgb.size()));
  if (!in) throw std::runtime_error("short PPM " + path.string());
  TBitmap bmp(w, h, PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    const char* src = rgb.data() + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<uint8_t>(src[3 * x + 2]);
      row[3 * x + 1] = static_cast<uint8_t>(src[3 * x + 1]);
      row[3 * x + 2] = static_cast<uint8_t>(src[3 * x]);
    }
  }
  return bmp;
}

const TBitmap& Photo() {
  static const TBitmap photo = [] {
    const std::filesystem::path jpeg = std::filesystem::path(RAVLO_BENCH_PHOTOS) / "small" / "s1_native_Storm.jpg";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ravlo-bench-gif-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path ppm = dir / "photo.ppm";
    const std::string cmd = "/usr/bin/convert '" + jpeg.string() + "' 'ppm:" + ppm.string() + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("ImageMagick could not convert " + jpeg.string());
    TBitmap bmp = ReadPpm(ppm);
    std::filesystem::remove_all(dir);
    return bmp;
  }();
  return photo;
}

void SetPixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * Photo().Width() * Photo().Height());
  state.counters["megapixels"] = Photo().Width() * Photo().Height() / 1e6;
}

// The whole writer: what one GIF of the batch costs.
void BM_GifOptimizedFloydSteinbergLzw(benchmark::State& state) {
  const GifSettings settings{PaletteKind::OptimizedWithSystem256, DitherAlgorithm::FloydSteinberg, GifEncodingMethod::LZW};
  for (auto _ : state) benchmark::DoNotOptimize(EncodeGif(Photo(), settings));
  SetPixels(state);
}
BENCHMARK(BM_GifOptimizedFloydSteinbergLzw)->Unit(benchmark::kMillisecond);

void BM_GifOptimizedPaletteOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gif::BuildOptimizedPalette(Photo()));
  SetPixels(state);
}
BENCHMARK(BM_GifOptimizedPaletteOnly)->Unit(benchmark::kMillisecond);

void BM_GifReduceOptimizedFloydSteinberg(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        gif::ReduceToPalette(Photo(), PaletteKind::OptimizedWithSystem256, DitherAlgorithm::FloydSteinberg));
  SetPixels(state);
}
BENCHMARK(BM_GifReduceOptimizedFloydSteinberg)->Unit(benchmark::kMillisecond);

void BM_GifNetscapeNearestRle(benchmark::State& state) {
  const GifSettings settings{PaletteKind::Netscape216, DitherAlgorithm::Nearest, GifEncodingMethod::RLE};
  for (auto _ : state) benchmark::DoNotOptimize(EncodeGif(Photo(), settings));
  SetPixels(state);
}
BENCHMARK(BM_GifNetscapeNearestRle)->Unit(benchmark::kMillisecond);

}  // namespace
