#include <gtest/gtest.h>

#include <set>

#include "encoders/gif/ColorQuantizer.h"
#include "encoders/gif/ColorReduction.h"

namespace ravlo::gif {
namespace {

TBitmap FromColours(const std::vector<PaletteEntry>& pixels, int width) {
  const int height = static_cast<int>(pixels.size()) / width;
  TBitmap bmp(width, height, PixelFormat::pf24bit);
  for (int i = 0; i < width * height; ++i) bmp.SetPixel(i % width, i / width, MakeColor(pixels[i].r, pixels[i].g, pixels[i].b));
  return bmp;
}

void ExpectSystemFrame(const Palette& p) {
  ASSERT_EQ(p.size(), 256u);
  const Palette& system = SystemPalette20();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(p[i], system[i]) << i;
    EXPECT_EQ(p[246 + i], system[10 + i]) << 246 + i;
  }
}

// Three colours come out at 10, 11 and 12 in the order of their interleaved bits (red 7, green 7, blue 7,
// red 6, ...), and the reduction maps every pixel to its own entry.
TEST(GifQuantizer, FewColoursInInterleavedBitOrder) {
  // The top bits (red 7, green 7, blue 7) are 100 for a, 010 for b and 001 for c: c < b < a.
  const PaletteEntry a{200, 10, 10}, b{100, 200, 50}, c{100, 60, 220};
  const TBitmap bmp = FromColours({a, b, c, a, b, c, a, a, c}, 3);
  const TIndexedImage img = ReduceToPalette(bmp, PaletteKind::OptimizedWithSystem256, DitherAlgorithm::Nearest);
  ExpectSystemFrame(img.colour_table);
  EXPECT_EQ(img.colour_table[10], c);
  EXPECT_EQ(img.colour_table[11], b);
  EXPECT_EQ(img.colour_table[12], a);
  for (int i = 13; i < 246; ++i) EXPECT_EQ(img.colour_table[i], (PaletteEntry{0, 0, 0})) << i;
  EXPECT_EQ(img.palette_size, 256);
  EXPECT_EQ(img.pixels, (std::vector<uint8_t>{12, 11, 10, 12, 11, 10, 12, 12, 10}));
}

// Past 236 leaves the newest node of the deepest level folds: a node with one child gains nothing, the
// next one (two children) merges into their weighted, truncated average; later pixels join the fold.
TEST(GifQuantizer, FoldsTheNewestDeepestNode) {
  TColorQuantizer q(236, 8);
  for (int red = 0; red < 234; ++red) q.AddPixel(uint8_t(red), 0, 0);
  q.AddPixel(234, 0, 0);
  for (int i = 0; i < 3; ++i) q.AddPixel(235, 0, 0);
  EXPECT_EQ(q.LeafCount(), 236);
  q.AddPixel(236, 0, 0);  // 237 leaves: fold 236's parent (one child), then 234/235's parent
  EXPECT_EQ(q.LeafCount(), 236);
  q.AddPixel(237, 0, 0);  // reaches the folded node of 236 and 237: no new leaf
  q.AddPixel(237, 0, 0);
  EXPECT_EQ(q.LeafCount(), 236);
  const Palette colours = q.CollectColours();
  ASSERT_EQ(colours.size(), 236u);
  for (int red = 0; red < 234; ++red) ASSERT_EQ(colours[red], (PaletteEntry{uint8_t(red), 0, 0}));
  EXPECT_EQ(colours[234], (PaletteEntry{234, 0, 0}));  // (234 + 3 * 235) / 4 = 234.75
  EXPECT_EQ(colours[235], (PaletteEntry{236, 0, 0}));  // (236 + 2 * 237) / 3 = 236.67
}

// A fold may remove up to 7 leaves at once; the entries left over stay black.
TEST(GifQuantizer, ManyColoursLeaveFewerEntriesAndBlack) {
  std::vector<PaletteEntry> pixels;
  for (int i = 0; i < 64 * 64; ++i) pixels.push_back({uint8_t(i * 7), uint8_t(i / 16 * 5), uint8_t(i * 13 / 7)});
  const Palette p = BuildOptimizedPalette(FromColours(pixels, 64));
  ExpectSystemFrame(p);
  TColorQuantizer q(236, 8);
  for (const PaletteEntry& e : pixels) q.AddPixel(e.r, e.g, e.b);
  const Palette colours = q.CollectColours();
  std::set<uint32_t> distinct;
  for (const PaletteEntry& e : pixels) distinct.insert(MakeColor(e.r, e.g, e.b));
  ASSERT_GT(distinct.size(), 236u);
  ASSERT_LE(colours.size(), 236u);
  for (size_t k = 0; k < colours.size(); ++k) EXPECT_EQ(p[10 + k], colours[k]);
  for (size_t k = 10 + colours.size(); k < 246; ++k) EXPECT_EQ(p[k], (PaletteEntry{0, 0, 0}));
}

// One leaf gathering more bright pixels than a 32-bit sum holds still averages right.
TEST(GifQuantizer, LargeOneColourAreaKeepsItsColour) {
  TColorQuantizer q(236, 8);
  for (int i = 0; i < 8'500'000; ++i) q.AddPixel(255, 254, 253);
  EXPECT_EQ(q.CollectColours(), (Palette{{255, 254, 253}}));
}

}  // namespace
}  // namespace ravlo::gif
