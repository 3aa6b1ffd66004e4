/*
 * Tests the error-diffusion engines against a slow but simple model and against values worked by
 * hand. RunEngine drives an engine row by row, letting it choose the column and direction, while
 * Model keeps the errors of the whole image in plain buffers; both take the same image and lookup
 * and must give identical indexes. An engine carries error from pixel to pixel and row to row, so
 * each image gets a new one, and StartNextRow must follow each row.
 */
#include <gtest/gtest.h>

#include <random>

#include "encoders/gif/ColorLookup.h"
#include "encoders/gif/DitherEngines.h"

namespace ravlo::gif {
namespace {

struct Share {
  int dy, dx, weight;  // dx counted in scan direction
};
struct Filter {
  DitherAlgorithm algorithm;
  int divisor;
  std::vector<Share> shares;
};

const std::vector<Filter>& Filters() {
  // The weights of each filter add up to its divisor, so away from the borders the whole error is
  // passed on.
  static const std::vector<Filter> filters = {
      {DitherAlgorithm::FloydSteinberg, 16, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}},
      {DitherAlgorithm::Stucki, 42, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
                                     {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}}},
      {DitherAlgorithm::Sierra, 32, {{0, 1, 5}, {0, 2, 3}, {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
                                     {2, -1, 2}, {2, 0, 3}, {2, 1, 2}}},
      {DitherAlgorithm::JarvisJudiceNinke, 48, {{0, 1, 7}, {0, 2, 5}, {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5},
                                                {1, 2, 3}, {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}}},
      {DitherAlgorithm::StevensonArche, 200, {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
                                              {2, -2, 12}, {2, 0, 26}, {2, 2, 12}, {3, -3, 5}, {3, -1, 12},
                                              {3, 1, 12}, {3, 3, 5}}},
      {DitherAlgorithm::Burkes, 32, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}},
  };
  return filters;
}

struct Image {
  int width, height;
  std::vector<PaletteEntry> pixels;
};

// Runs an engine the way the reduction does: serpentine, the engine choosing the columns.
std::vector<uint8_t> RunEngine(TDitherEngine& engine, const Image& img) {
  std::vector<uint8_t> out(img.pixels.size());
  for (int y = 0; y < img.height; ++y) {
    // Column() is read once per row, for the start; Direction() then steps towards the other edge,
    // so the loop has to end at either side.
    for (int x = engine.Column(); x >= 0 && x < img.width; x += engine.Direction()) {
      const PaletteEntry& p = img.pixels[static_cast<size_t>(y) * img.width + x];
      out[static_cast<size_t>(y) * img.width + x] = engine.QuantizePixel(p.r, p.g, p.b);
    }
    engine.StartNextRow();
  }
  return out;
}

// The plain model: a whole-image error buffer per channel, shares outside the image dropped.
std::vector<uint8_t> Model(const Filter& f, const Image& img, TColorLookup& lookup) {
  const int w = img.width, h = img.height;
  // Errors are stored as weighted sums, not yet divided, so rounding happens once, when the pixel
  // is reached.
  std::vector<int> err[3];
  for (auto& e : err) e.assign(static_cast<size_t>(w) * h, 0);
  std::vector<uint8_t> out(img.pixels.size());
  for (int y = 0; y < h; ++y) {
    const int dir = y % 2 == 0 ? 1 : -1;
    for (int i = 0; i < w; ++i) {
      const int x = dir > 0 ? i : w - 1 - i;
      const size_t at = static_cast<size_t>(y) * w + x;
      const int in[3] = {img.pixels[at].r, img.pixels[at].g, img.pixels[at].b};
      int v[3];
      // Adding half the divisor before the truncating division rounds positive sums to nearest.
      // The clamped value serves both the lookup and the new error, so the excess is lost: with
      // Burkes, 240 and a sum of 640 give 240 + 656 / 32 = 260, clamped to 255, and the 5 go
      // nowhere.
      for (int c = 0; c < 3; ++c) v[c] = std::clamp(in[c] + (err[c][at] + f.divisor / 2) / f.divisor, 0, 255);
      uint8_t p[3];
      out[at] = lookup.NearestIndex(uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), p[0], p[1], p[2]);
      for (const Share& s : f.shares) {
        // Shares are mirrored with the scan, so those with dy = 0 land on pixels still to come. yy
        // needs no lower check because dy is never negative.
        const int xx = x + s.dx * dir, yy = y + s.dy;
        if (xx < 0 || xx >= w || yy >= h) continue;
        for (int c = 0; c < 3; ++c) err[c][static_cast<size_t>(yy) * w + xx] += s.weight * (v[c] - p[c]);
      }
    }
  }
  return out;
}

Image RandomImage(std::mt19937& rng, int w, int h, bool extremes) {
  Image img{w, h, {}};
  for (int i = 0; i < w * h; ++i) {
    // With extremes a channel is 0, 255 or random, about a third each, which drives sums past the
    // range and exercises the clamp.
    auto channel = [&] { return uint8_t(extremes ? (rng() % 3 == 0 ? 0 : rng() % 2 ? 255 : rng()) : rng()); };
    img.pixels.push_back({channel(), channel(), channel()});
  }
  return img;
}

// Every engine against the model: weights, mirroring on right-to-left rows, rounding, clamping, row
// rotation, one-column and one-row images.
TEST(GifDither, EnginesMatchTheWholeImageModel) {
  std::mt19937 rng(11);
  Palette random16(16);
  for (auto& e : random16) e = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
  std::vector<std::unique_ptr<TColorLookup>> lookups;
  lookups.push_back(std::make_unique<TSlowColorLookup>(random16));
  lookups.push_back(std::make_unique<TSlowColorLookup>(SystemPalette20()));
  lookups.push_back(std::make_unique<TNetscapeColorLookup>());
  lookups.push_back(std::make_unique<TMonochromeLookup>());
  lookups.push_back(std::make_unique<TGrayScaleLookup>());
  // Several sizes are smaller than the reach of the filters, up to three columns and rows with
  // StevensonArche, so shares fall off the edges.
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 5}, {7, 6}, {23, 17}};
  for (const Filter& f : Filters()) {
    for (auto& lookup : lookups) {
      for (auto [w, h] : sizes) {
        for (bool extremes : {false, true}) {
          // Drawn once and given to both sides; the fixed seed makes a failure repeatable.
          const Image img = RandomImage(rng, w, h, extremes);
          auto engine = MakeDitherEngine(f.algorithm, w, *lookup);
          ASSERT_EQ(RunEngine(*engine, img), Model(f, img, *lookup))
              << "algorithm " << int(f.algorithm) << ", " << w << " x " << h << ", lookup of "
              << lookup->ColourCount();
        }
      }
    }
  }
}

// Records the colours asked for and always answers with one colour.
class RecordingLookup : public TColorLookup {
 public:
  explicit RecordingLookup(uint8_t answer) : TColorLookup(1), answer_(answer) {}
  uint8_t NearestIndex(uint8_t r, uint8_t, uint8_t, uint8_t& out_r, uint8_t& out_g, uint8_t& out_b) override {
    // Red stands for all three channels, since the images used with it are grey. What is recorded
    // is the pixel after its error has been added.
    asked.push_back(r);
    out_r = out_g = out_b = answer_;
    return 0;
  }
  std::vector<int> asked;

 private:
  uint8_t answer_;
};

Image Greys(int w, int h, const std::vector<int>& values) {
  Image img{w, h, {}};
  for (int v : values) img.pixels.push_back({uint8_t(v), uint8_t(v), uint8_t(v)});
  return img;
}

// Hand-worked values: the mirrored pattern of a right-to-left row, and division truncating toward zero.
TEST(GifDither, WorkedValues) {
  struct Case {
    DitherAlgorithm algorithm;
    uint8_t answer;
    Image image;
    std::vector<int> asked;  // in scan order
  };
  // Answer 0 turns the whole value into error, while 100 makes the error of 89 negative. In the
  // one-column case 48 gives (240 + 8) div 16 = 15, and 15 gives (75 + 8) div 16 = 5.
  const Case cases[] = {
      // Row 1 runs right to left: 64 sends 8/32 to the column on its left and 4/32 to the one after:
      // 64 + 0, then (512 + 16) div 32 = 16, then (256 + 128 + 16) div 32 = 12.
      {DitherAlgorithm::Burkes, 0, Greys(3, 2, {0, 0, 0, 0, 0, 64}), {0, 0, 0, 64, 16, 12}},
      // An error of -11: 100 + (-88 + 16) div 32 = 100 - 2 (not -3).
      {DitherAlgorithm::Burkes, 100, Greys(2, 1, {89, 100}), {89, 98}},
      // 100 + (-77 + 8) div 16 = 100 - 4 (not -5).
      {DitherAlgorithm::FloydSteinberg, 100, Greys(2, 1, {89, 100}), {89, 96}},
      // Floyd-Steinberg in one column: 5/16 reaches the pixel below, the rest is lost.
      {DitherAlgorithm::FloydSteinberg, 0, Greys(1, 3, {48, 0, 0}), {48, 15, 5}},
  };
  for (const Case& c : cases) {
    RecordingLookup lookup(c.answer);
    auto engine = MakeDitherEngine(c.algorithm, c.image.width, lookup);
    RunEngine(*engine, c.image);
    EXPECT_EQ(lookup.asked, c.asked) << "algorithm " << int(c.algorithm);
  }
}

// Pixels that already have palette colours carry no error: every engine agrees with Nearest.
TEST(GifDither, ExactColoursGiveTheNearestIndexes) {
  std::mt19937 rng(3);
  const Palette& netscape = NetscapePalette216();
  struct Kind {
    std::unique_ptr<TColorLookup> lookup;
    const Palette* palette;
  };
  std::vector<Kind> kinds;
  kinds.push_back({std::make_unique<TSlowColorLookup>(HalftonePalette()), &HalftonePalette()});
  kinds.push_back({std::make_unique<TNetscapeColorLookup>(), &netscape});
  kinds.push_back({std::make_unique<TMonochromeLookup>(), &BlackWhitePalette()});
  kinds.push_back({std::make_unique<TGrayScaleLookup>(), &GreyPalette256()});
  for (auto& kind : kinds) {
    Image img{19, 13, {}};
    // Each pixel is drawn from the palette its lookup serves, so the reported colour equals the
    // input and the error is 0. The rounding term alone adds nothing: (0 + 8) / 16 is 0.
    for (int i = 0; i < 19 * 13; ++i) img.pixels.push_back((*kind.palette)[rng() % kind.palette->size()]);
    auto nearest = MakeDitherEngine(DitherAlgorithm::Nearest, img.width, *kind.lookup);
    const std::vector<uint8_t> expected = RunEngine(*nearest, img);
    for (const Filter& f : Filters()) {
      auto engine = MakeDitherEngine(f.algorithm, img.width, *kind.lookup);
      EXPECT_EQ(RunEngine(*engine, img), expected) << "algorithm " << int(f.algorithm);
    }
  }
}

}  // namespace
}  // namespace ravlo::gif
