// The Paint Shop Pro reader: fixtures written by tests/data/psp/make_fixtures.py, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "OwnReaderFixtures.h"
#include "platform/Error.h"
#include "readers/Decoders.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::own_readers::Rgb;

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
