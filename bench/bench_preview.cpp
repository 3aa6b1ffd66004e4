// The logo preview on a 4000 x 3000 photograph with the text logo: one rebuild as the window makes it at
// every change of a setting (a fresh copy of the kept source, the text logo stamped, the picture fitted to
// the window as it first opens), and the opening that loads the file once before the first build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pipeline/Batch.h"
#include "pipeline/PreviewFit.h"
#include "pipeline/QuietHost.h"

namespace {

namespace fs = std::filesystem;
using namespace ravlo;

// The dialogs' values with the text logo on (the dialog's designed text, font, size and colour).
class PreviewHost final : public QuietHost {
 public:
  explicit PreviewHost(bool strip = false) {
    options_.RzCheckBoxLogotip = true;
    options_.LogoPage = 1;
    options_.RzCheckBoxLogoOutImage = strip;  // the strip below the picture
  }
  void ShowMessage(const std::string& text) override { throw std::runtime_error("message: " + text); }
};

// The window as it first opens: the image control 416 x 393 in the 418 x 395 panel.
constexpr int kImageW = 416, kImageH = 393, kPanelW = 418, kPanelH = 395;

void Load(TBatch& batch) {
  batch.SourceFileName = (fs::path(RAVLO_BENCH_PHOTOS) / "20_upscaled_Wood.jpg").string();
  batch.SourceExt = ExtensionOf(batch.SourceFileName);
  batch.LoadSourceImage();
  if (batch.LoadFailed || !batch.WorkBitmap || batch.WorkBitmap->Width() != 4000)
    throw std::runtime_error("the photograph did not load as 4000 x 3000");
  batch.PreviewSource = std::move(batch.WorkBitmap);
}

// What the window's build does after the source is kept.
TBitmap Rebuild(TBatch& batch) {
  if (!batch.WorkBitmap) batch.WorkBitmap = std::make_unique<TBitmap>();
  *batch.WorkBitmap = *batch.PreviewSource;
  batch.PreviewTextLogo();
  return PreviewPicture(*batch.WorkBitmap, kImageW, kImageH, kPanelW, kPanelH);
}

void BM_PreviewRebuild(benchmark::State& state) {
  PreviewHost host(state.range(0) != 0);
  TBatch batch(host);
  Load(batch);
  Rebuild(batch);  // fonts found and cached, as after the window's first picture
  for (auto _ : state) {
    TBitmap shown = Rebuild(batch);
    benchmark::DoNotOptimize(shown);
  }
  state.counters["MP/s"] = benchmark::Counter(4000.0 * 3000.0 * static_cast<double>(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PreviewRebuild)->ArgName("strip")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewOpen(benchmark::State& state) {
  PreviewHost host;
  for (auto _ : state) {
    TBatch batch(host);
    Load(batch);
    TBitmap shown = Rebuild(batch);
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(BM_PreviewOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
