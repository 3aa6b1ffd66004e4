/*
 * Checks that colour lookups return the expected palette index together with that entry's colour.
 * Fixed palettes are tried with hand-picked colours, many of them near decision borders, while the
 * general search is compared with NearestPaletteIndex over a grid and random colours. The lookups
 * differ in kind: the 216-colour one follows its own thresholds, so its answer need not be the
 * closest entry, whereas the general one must match exactly.
 */
#include <gtest/gtest.h>

#include <random>

#include "encoders/gif/ColorLookup.h"
#include "encoders/gif/ColorReduction.h"

namespace ravlo::gif {
namespace {

struct LookupCase {
  PaletteKind kind;
  PaletteEntry in;
  int index;
  PaletteEntry out;
};

TEST(GifColorLookup, WorkedCases) {
  // In the 216-colour cube the index is 36r + 6g + b with levels 0 to 5, each worth 51. Levels
  // change at 48, 99 and 252 among others, so 251 gives level 4 and index 4 * 43 = 172 although
  // 255 is nearer. The two black-and-white rows have weighted sums one apart and land on opposite
  // sides of the border.
  const LookupCase cases[] = {
      {PaletteKind::Netscape216, {252, 252, 252}, 215, {255, 255, 255}},
      {PaletteKind::Netscape216, {251, 251, 251}, 172, {204, 204, 204}},
      {PaletteKind::Netscape216, {47, 47, 47}, 0, {0, 0, 0}},
      {PaletteKind::Netscape216, {48, 0, 0}, 36, {51, 0, 0}},
      {PaletteKind::Netscape216, {0, 0, 98}, 1, {0, 0, 51}},
      {PaletteKind::Netscape216, {0, 99, 0}, 12, {0, 102, 0}},
      {PaletteKind::GreyScale256, {255, 0, 0}, 76, {76, 76, 76}},
      {PaletteKind::GreyScale256, {255, 255, 255}, 255, {255, 255, 255}},
      {PaletteKind::GreyScale256, {0, 0, 0}, 0, {0, 0, 0}},
      {PaletteKind::BlackAndWhite, {127, 127, 127}, 0, {0, 0, 0}},      // 77r + 150g + 29b = 32512
      {PaletteKind::BlackAndWhite, {121, 121, 174}, 1, {255, 255, 255}},  // 32513
      {PaletteKind::SystemPalette20, {250, 250, 240}, 10, {255, 251, 240}},
      {PaletteKind::WindowsGrey4, {100, 100, 100}, 1, {128, 128, 128}},
      {PaletteKind::WindowsGrey4, {160, 160, 160}, 1, {128, 128, 128}},  // a tie: the lower index
      {PaletteKind::WindowsGrey4, {161, 161, 161}, 2, {192, 192, 192}},
  };
  for (const LookupCase& c : cases) {
    const Palette& palette = FixedPalette(c.kind);
    auto lookup = MakeColorLookup(c.kind, palette);
    EXPECT_EQ(lookup->ColourCount(), static_cast<int>(palette.size()));
    PaletteEntry out;
    const int index = lookup->NearestIndex(c.in.r, c.in.g, c.in.b, out.r, out.g, out.b);
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " colour " << int(c.in.r) << "," << int(c.in.g)
                                    << "," << int(c.in.b));
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(out, c.out);
    // Error diffusion subtracts the reported colour, so a colour other than the entry's would
    // spread a false error.
    EXPECT_EQ(palette[index], out);  // the colour reported is the entry's
  }
}

TEST(GifColorLookup, Palettes) {
  const Palette& cube = NetscapePalette216();
  ASSERT_EQ(cube.size(), 216u);
  EXPECT_EQ(cube[0], (PaletteEntry{0, 0, 0}));
  // Blue varies fastest; one step of red moves the index by 36.
  EXPECT_EQ(cube[5], (PaletteEntry{0, 0, 255}));
  EXPECT_EQ(cube[36], (PaletteEntry{51, 0, 0}));
  EXPECT_EQ(cube[215], (PaletteEntry{255, 255, 255}));
  EXPECT_EQ(WindowsGrey4(), (Palette{{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}}));
  EXPECT_EQ(FixedPalette(PaletteKind::SystemPalette20).size(), 20u);
  EXPECT_EQ(FixedPalette(PaletteKind::BlackAndWhite), (Palette{{0, 0, 0}, {255, 255, 255}}));
  EXPECT_EQ(FixedPalette(PaletteKind::GreyScale256)[200], (PaletteEntry{200, 200, 200}));
  EXPECT_EQ(FixedPalette(PaletteKind::HalftonePalette256), HalftonePalette());
}

// The cell lists of the nearest-entry search must give exactly the platform's answer, ties included.
TEST(GifColorLookup, SlowLookupEqualsThePlatformsNearestEntry) {
  std::mt19937 rng(7);
  Palette random256(256), duplicates;
  for (auto& e : random256) e = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
  // Gives 15 distinct colours in 40 entries: 0, 15 and 30 are all {0, 0, 77}, so the choice among
  // equal entries is tested.
  for (int i = 0; i < 40; ++i) duplicates.push_back({uint8_t(i % 3 * 100), uint8_t(i % 5 * 50), 77});
  Palette optimised = HalftonePalette();
  for (int i = 100; i < 246; ++i) optimised[i] = {0, 0, 0};  // black entries, as unused quantizer entries
  const Palette* palettes[] = {&SystemPalette20(), &HalftonePalette(), &WindowsGrey4(), &random256, &duplicates,
                               &optimised};
  std::vector<PaletteEntry> colours;
  // Steps of 15 give 18 values per channel from 0 to 255 inclusive, 5832 colours in all.
  for (int r = 0; r < 256; r += 15)  // cell borders and corners
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) colours.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
  for (int i = 0; i < 6000; ++i) colours.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
  colours.insert(colours.end(), colours.begin(), colours.end());  // again: remembered answers
  for (const Palette* palette : palettes) {
    // One lookup answers the whole colour list, so whatever it keeps from earlier colours must not
    // change later answers.
    TSlowColorLookup lookup(*palette);
    for (const PaletteEntry& c : colours) {
      PaletteEntry out;
      const int index = lookup.NearestIndex(c.r, c.g, c.b, out.r, out.g, out.b);
      ASSERT_EQ(index, NearestPaletteIndex(*palette, c.r, c.g, c.b))
          << int(c.r) << "," << int(c.g) << "," << int(c.b) << " in a palette of " << palette->size();
      ASSERT_EQ(out, (*palette)[index]);
    }
  }
}

}  // namespace
}  // namespace ravlo::gif
