#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "OwnReaderFixtures.h"
#include "platform/Error.h"
#include "readers/Decoders.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------------
// Photo CD

constexpr size_t kBase = 96 * 2048, kGroup = 2304, kPackSize = kBase + 256 * kGroup;

// An image pack whose Base image is reference white (luma 182, neutral chroma), with the given
// orientation in the attribute byte.
std::vector<uint8_t> WhitePack(int orientation) {
  std::vector<uint8_t> f(kPackSize, 0);
  std::fill(f.begin(), f.begin() + 32, 0xFF);
  const char ipi[] = "PCD_IPI";
  std::copy(ipi, ipi + 7, f.begin() + 0x800);
  f[0xE02] = static_cast<uint8_t>(orientation);
  for (size_t g = 0; g < 256; ++g) {
    uint8_t* p = f.data() + kBase + g * kGroup;
    std::fill(p, p + 1536, 182);
    std::fill(p + 1536, p + 1920, 156);
    std::fill(p + 1920, p + 2304, 137);
  }
  return f;
}

uint32_t Rgb(const DecodedImage& im, int x, int y) {
  const uint8_t* p = im.Row(y) + 3 * x;
  return uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
}

TEST(Pcd, QuarterTurnsAndColours) {
  // The stored top-right 2 x 2 block is black; where it lands shows the turn.
  const struct { int orientation, width, height, black_x, black_y; } cases[] = {
      {0, 768, 512, 767, 0},    // as stored
      {1, 512, 768, 0, 0},      // a quarter counter-clockwise: the top-right corner goes to the top-left
      {2, 768, 512, 0, 511},    // a half turn
      {3, 512, 768, 511, 767},  // a quarter clockwise: the top-right corner goes to the bottom-right
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> f = WhitePack(c.orientation);
    f[kBase + 766] = f[kBase + 767] = f[kBase + 768 + 766] = f[kBase + 768 + 767] = 0;
    const DecodedImage im = DecodePcd(f);
    ASSERT_EQ(im.layout, Layout::R8G8B8);
    ASSERT_EQ(im.width, c.width) << c.orientation;
    ASSERT_EQ(im.height, c.height) << c.orientation;
    EXPECT_EQ(Rgb(im, c.black_x, c.black_y), 0x000000u) << c.orientation;
    EXPECT_EQ(Rgb(im, im.width / 2, im.height / 2), 0xFFFFFFu) << "reference white is 255";
  }
}

TEST(Pcd, ChromaIsInterpolatedBetweenSamples) {
  std::vector<uint8_t> f = WhitePack(0);
  // Mid grey, and one red-difference sample raised by 40 at chroma column 0 of the first group.
  for (size_t i = 0; i < 1536; ++i) f[kBase + i] = 91;
  f[kBase + 1920] = 137 + 40;
  const DecodedImage im = DecodePcd(f);
  const double grey = 1.402 * 91;
  auto red = [&](double c2) { return static_cast<uint32_t>(std::lround(grey + 1.880 * c2)); };
  EXPECT_EQ(Rgb(im, 0, 0) >> 16, red(40)) << "the sample itself";
  EXPECT_EQ(Rgb(im, 1, 0) >> 16, red(20)) << "halfway to the next sample";
  EXPECT_EQ(Rgb(im, 1, 1) >> 16, red(10)) << "a quarter of it diagonally";
  EXPECT_EQ(Rgb(im, 2, 0) >> 16, red(0));
  EXPECT_EQ(Rgb(im, 2, 0) & 0xFF, static_cast<uint32_t>(std::lround(grey))) << "neutral grey";
}

// Pillow decodes the same file with the Kodak display recipe (about 0.969 of ours, which puts reference
// white at 255) and repeats each chroma sample over its 2 x 2 block; so the two agree, after that scale,
// on the pixels where a chroma sample sits and neither clips.
TEST(Pcd, CorpusFileAgreesWithPillowWhereChromaSamplesSit) {
  const fs::path file = test::Corpora() / "pillow-test-images" / "Tests" / "images" / "hopper.pcd";
  const DecodedImage ours = DecodePcd(test::ReadFile(file));
  const test::Raster ref = test::own_readers::DecodeAllWithPillow({file}, "im = im.convert('RGB')")[0];
  ASSERT_EQ(ours.width, 768);
  ASSERT_EQ(ours.height, 512);
  ASSERT_EQ(ref.width, 768);
  double worst = 0;
  int compared = 0;
  for (int y = 0; y < 512; y += 2)
    for (int x = 0; x < 768; x += 2)
      for (int c = 0; c < 3; ++c) {
        const int mine = ours.Row(y)[3 * x + 2 - c], theirs = ref.pixels[3 * (y * 768 + x) + c];
        if (mine == 0 || mine == 255 || theirs < 3 || theirs > 244) continue;
        worst = std::max(worst, std::abs(mine * 0.969 - theirs));
        ++compared;
      }
  EXPECT_GT(compared, 100000);
  EXPECT_LE(worst, 4.0);
}

TEST(Pcd, DamagedPacksFailCleanly) {
  std::vector<uint8_t> no_ipi = WhitePack(0);
  no_ipi[0x800] = 'X';
  std::vector<uint8_t> short_pack = WhitePack(0);
  short_pack.resize(kPackSize - 1);
  std::vector<uint8_t> header_only = WhitePack(0);
  header_only.resize(0x1000);
  for (const auto& f : {no_ipi, short_pack, header_only, std::vector<uint8_t>{}})
    EXPECT_THROW(DecodePcd(f), ImageError);
}

// ---------------------------------------------------------------------------------------------------
// Paint Shop Pro: fixtures written by tests/data/psp/make_fixtures.py.

std::vector<uint8_t> Psp(const std::string& name) { return test::ReadFile(test::TestData() / "psp" / name); }

// The composite's pattern and the background layer's: red 10x + 60y, green 200 - 10x, blue 17y + x.
std::vector<uint32_t> Pattern() {
  std::vector<uint32_t> p;
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 4; ++x) p.push_back((10 * x + 60 * y) << 16 | (200 - 10 * x) << 8 | (17 * y + x));
  return p;
}

std::vector<uint32_t> Pixels(const DecodedImage& im) {
  std::vector<uint32_t> out;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) out.push_back(Rgb(im, x, y));
  return out;
}

TEST(Psp, FixturesDecodeToTheirPictures) {
  // Layers: the background pattern, a green layer at (1, 1) with opacity 128 and mask 255, 0 / 128, 255
  // laid over it ("over" with alpha = mask x opacity), and a hidden red layer that must not show.
  std::vector<uint32_t> merged = Pattern();
  merged[5] = 0x23DF09;   // (70, 190, 18) under green at 128/255
  merged[9] = 0x61CE1A;   // (130, 190, 35) under green at 128/255 x 128/255
  merged[10] = 0x46DA12;  // (140, 180, 36) under green at 128/255; (2, 1) is masked out
  const std::vector<uint32_t> indexed = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                         0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x000000};
  const struct { const char* file; int width; std::vector<uint32_t> want; } cases[] = {
      {"composite_none.psp", 4, Pattern()}, {"composite_rle.psp", 4, Pattern()},
      {"composite_lz77.psp", 4, Pattern()}, {"layers_none.psp", 4, merged},
      {"layers_rle.psp", 4, merged},        {"layers_lz77.psp", 4, merged},
      {"layers_v3.psp", 4, merged},         {"indexed4.psp", 5, indexed},
  };
  for (const auto& c : cases) {
    const DecodedImage im = DecodePsp(Psp(c.file));
    EXPECT_EQ(im.layout, Layout::R8G8B8) << c.file;
    EXPECT_EQ(im.width, c.width) << c.file;
    EXPECT_EQ(Pixels(im), c.want) << c.file;
  }
}

TEST(Psp, TruncatedAndDamagedFilesFailCleanly) {
  for (const char* name : {"composite_lz77.psp", "layers_rle.psp", "layers_v3.psp"}) {
    const std::vector<uint8_t> whole = Psp(name);
    // Cut inside the header, the first block, and the last channel's data.
    for (size_t keep : {size_t(20), size_t(40), whole.size() / 2, whole.size() - 1}) {
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
      EXPECT_THROW(DecodePsp(cut), ImageError) << name << " cut to " << keep;
    }
  }
  std::vector<uint8_t> bad_version = Psp("layers_none.psp");
  bad_version[32] = 2;
  EXPECT_THROW(DecodePsp(bad_version), ImageError);
  std::vector<uint8_t> bad_block = Psp("layers_none.psp");
  bad_block[36] = 'X';
  EXPECT_THROW(DecodePsp(bad_block), ImageError);
}

}  // namespace
}  // namespace ravlo
