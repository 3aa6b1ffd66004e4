// The icon reader: icons built here (transparency, the choice among images, the mask) and the corpora's
// against Pillow over white.
#include <gtest/gtest.h>

#include <filesystem>

#include "OwnReaderFixtures.h"
#include "pipeline/Batch.h"
#include "platform/Error.h"
#include "readers/Decoders.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::own_readers::ByteBuilder;

const fs::path kPillow = fs::path("pillow-test-images") / "Tests" / "images";

// An icon file of BMP-style images: each given as width, height, bits, palette, colour rows (top-down,
// already packed) and mask rows (top-down, already packed); written bottom-up as the format wants.
struct IconImage {
  int width, height, bits;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<std::vector<uint8_t>> rows, mask;
};

std::vector<uint8_t> BuildIcon(const std::vector<IconImage>& images) {
  std::vector<std::vector<uint8_t>> blobs;
  for (const IconImage& im : images) {
    ByteBuilder d;
    d.Le32(40).Le32(im.width).Le32(2 * im.height).Le16(1).Le16(im.bits).Le32(0).Le32(0).Le32(0).Le32(0);
    d.Le32(static_cast<uint32_t>(im.palette.size())).Le32(0);
    for (uint32_t c : im.palette) d.U8(c & 0xFF).U8(c >> 8 & 0xFF).U8(c >> 16 & 0xFF).U8(0);
    auto rows = [&](const std::vector<std::vector<uint8_t>>& r) {
      for (auto it = r.rbegin(); it != r.rend(); ++it) {
        d.Raw(*it);
        d.Fill((4 - it->size() % 4) % 4, 0);
      }
    };
    rows(im.rows);
    rows(im.mask);
    blobs.push_back(d.b);
  }
  ByteBuilder f;
  f.Le16(0).Le16(1).Le16(static_cast<unsigned>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    f.U8(images[i].width & 0xFF).U8(images[i].height & 0xFF).U8(0).U8(0).Le16(1).Le16(images[i].bits);
    f.Le32(static_cast<uint32_t>(blobs[i].size())).Le32(offset);
    offset += static_cast<uint32_t>(blobs[i].size());
  }
  for (const auto& b : blobs) f.Raw(b);
  return f.b;
}

// A square 8-bit icon: colour index 1 (red) inside a centred square of side `inner`, index 0 (black)
// masked out around it.
IconImage SquareIcon(int side, int bits, int inner) {
  IconImage im{side, side, bits, {0x000000, 0xFF0000}, {}, {}};
  if (bits == 4) im.palette.resize(16, 0x808080);
  const int lo = (side - inner) / 2, hi = lo + inner;
  for (int y = 0; y < side; ++y) {
    std::vector<uint8_t> row(static_cast<size_t>(side * bits + 7) / 8, 0), mask(static_cast<size_t>(side + 7) / 8, 0);
    for (int x = 0; x < side; ++x) {
      const bool in = x >= lo && x < hi && y >= lo && y < hi;
      if (in) {
        if (bits == 8) row[x] = 1;
        else row[x / 2] |= static_cast<uint8_t>(x % 2 ? 0x01 : 0x10);
      } else {
        mask[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    im.rows.push_back(row);
    im.mask.push_back(mask);
  }
  return im;
}

class LoadHost : public BatchHost {
 public:
  const Options& GetOptions() override { return options_; }
  std::vector<std::string> ChosenFiles() override { return {}; }
  std::string DestinationFolder() override { return ""; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string&) override { return false; }
  bool AskReplace(const std::string&) override { return false; }
  void ShowLogoSizeNotice() override {}
  void SetProgress(int) override {}
  void ProcessMessages() override {}
  std::vector<std::string> messages;

 private:
  Options options_;
};

TEST(Icon, TransparentBackgroundLoadsAsWhiteIn24Bits) {
  test::TempDir dir;
  const fs::path path = dir / "square.ico";
  test::WriteFile(path, BuildIcon({SquareIcon(32, 8, 10)}));
  LoadHost host;
  TBatch batch(host);
  batch.SourceExt = ".ico";
  batch.SourceFileName = path.string();
  batch.LoadSourceImage();
  ASSERT_FALSE(batch.LoadFailed) << (host.messages.empty() ? "" : host.messages[0]);
  const TBitmap& bmp = *batch.WorkBitmap;
  ASSERT_EQ(bmp.Width(), 32);
  ASSERT_EQ(bmp.Height(), 32);
  EXPECT_EQ(bmp.GetPixelFormat(), PixelFormat::pf24bit);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool in = x >= 11 && x < 21 && y >= 11 && y < 21;
      ASSERT_EQ(bmp.GetPixel(x, y), in ? MakeColor(255, 0, 0) : MakeColor(255, 255, 255)) << x << "," << y;
    }
}

TEST(Icon, ChoosesThe32x32ImageWithMostColoursElseTheLargest) {
  const IconImage small = SquareIcon(16, 8, 2), big = SquareIcon(48, 8, 2);
  IconImage four = SquareIcon(32, 4, 2), eight = SquareIcon(32, 8, 4);
  const struct { const char* what; std::vector<IconImage> images; int side, inner; } cases[] = {
      {"32 x 32 at 8 bits among others", {small, four, big, eight}, 32, 4},
      {"32 x 32 at 4 bits first alone at that size", {big, four, small}, 32, 2},
      {"no 32 x 32: the largest", {small, big}, 48, 2},
  };
  for (const auto& c : cases) {
    const TBitmap bmp = DecodeIconOnWhite(BuildIcon(c.images));
    ASSERT_EQ(bmp.Width(), c.side) << c.what;
    ASSERT_EQ(bmp.Height(), c.side) << c.what;
    int red = 0;
    for (int y = 0; y < c.side; ++y)
      for (int x = 0; x < c.side; ++x) red += bmp.GetPixel(x, y) == MakeColor(255, 0, 0);
    EXPECT_EQ(red, c.inner * c.inner) << c.what;
  }
}

TEST(Icon, MaskedPixelsStayWhiteAndAlphaBlends) {
  // 1 bit: under a set mask bit the pixel stays white whatever its colour; elsewhere the colour shows.
  IconImage mono{4, 1, 1, {0x000000, 0xFFFFFF}, {{0x50}}, {{0xC0}}};  // colour 0 1 0 1, mask 1 1 0 0
  const TBitmap a = DecodeIconOnWhite(BuildIcon({mono}));
  EXPECT_EQ(a.GetPixel(0, 0), MakeColor(255, 255, 255));
  EXPECT_EQ(a.GetPixel(1, 0), MakeColor(255, 255, 255));
  EXPECT_EQ(a.GetPixel(2, 0), MakeColor(0, 0, 0));
  EXPECT_EQ(a.GetPixel(3, 0), MakeColor(255, 255, 255));
  // 8 bits: a red, a green and a black pixel under the mask all stay white; the unmasked one is blue.
  IconImage colour{4, 1, 8, {0xFF0000, 0x00FF00, 0x000000, 0x0000FF}, {{0, 1, 2, 3}}, {{0xE0}}};
  const TBitmap m = DecodeIconOnWhite(BuildIcon({colour}));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(m.GetPixel(x, 0), MakeColor(255, 255, 255)) << x;
  EXPECT_EQ(m.GetPixel(3, 0), MakeColor(0, 0, 255));

  // 32 bits with alpha: blended over white, the mask ignored.
  IconImage argb{2, 1, 32, {}, {{0, 0, 255, 255, 0, 0, 255, 128}}, {{0xC0}}};  // red opaque, red half
  const TBitmap b = DecodeIconOnWhite(BuildIcon({argb}));
  EXPECT_EQ(b.GetPixel(0, 0), MakeColor(255, 0, 0));
  EXPECT_EQ(b.GetPixel(1, 0), MakeColor(255, 127, 127));
  // 32 bits without any alpha: the mask decides, as for the other depths.
  IconImage xrgb{2, 1, 32, {}, {{0, 0, 255, 0, 0, 0, 0, 0}}, {{0x40}}};
  const TBitmap c = DecodeIconOnWhite(BuildIcon({xrgb}));
  EXPECT_EQ(c.GetPixel(0, 0), MakeColor(255, 0, 0));
  EXPECT_EQ(c.GetPixel(1, 0), MakeColor(255, 255, 255));
}

// Pillow draws the same image over white (its transparency comes from the same mask or alpha).
TEST(Icon, CorpusIconsMatchPillowOverWhite) {
  std::vector<fs::path> files;
  for (const char* name : {"black_and_white.ico", "hopper.ico", "hopper_256x256.ico", "hopper_unexpected.ico",
                           "pillow.ico", "python.ico"})
    files.push_back(test::Corpora() / kPillow / name);
  files.push_back(test::Corpora() / "sdl2-image-tests" / "sample.ico");
  const std::vector<test::Raster> refs = test::own_readers::DecodeAllWithPillow(
      files,
      "im.size = (32, 32) if (32, 32) in im.info['sizes'] else im.size; im = im.convert('RGBA'); "
      "im = Image.alpha_composite(Image.new('RGBA', im.size, (255, 255, 255, 255)), im).convert('RGB')");
  for (size_t i = 0; i < files.size(); ++i) {
    const test::Raster& ref = refs[i];
    const TBitmap bmp = DecodeIconOnWhite(test::ReadFile(files[i]));
    ASSERT_EQ(bmp.Width(), ref.width) << files[i];
    ASSERT_EQ(bmp.Height(), ref.height) << files[i];
    int worst = 0;
    for (int y = 0; y < ref.height; ++y)
      for (int x = 0; x < ref.width; ++x) {
        const TColor c = bmp.GetPixel(x, y);
        const uint8_t* q = ref.pixels.data() + 3 * (static_cast<size_t>(y) * ref.width + x);
        worst = std::max({worst, std::abs(ColorR(c) - q[0]), std::abs(ColorG(c) - q[1]), std::abs(ColorB(c) - q[2])});
      }
    EXPECT_LE(worst, 1) << files[i];
  }
}

TEST(Icon, DamagedFilesFailCleanly) {
  const std::vector<uint8_t> good = BuildIcon({SquareIcon(16, 8, 4)});
  const struct { const char* what; std::vector<uint8_t> file; } cases[] = {
      {"empty", {}},
      {"directory only", std::vector<uint8_t>(good.begin(), good.begin() + 22)},
      {"colour rows cut", std::vector<uint8_t>(good.begin(), good.begin() + 22 + 40 + 8 + 100)},
      {"mask cut", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"claims 65535 x 32767 pixels", test::ReadFile(test::Corpora() / kPillow / "decompression_bomb.ico")},
      {"not an icon", {0, 0, 3, 0, 1, 0}},
  };
  for (const auto& c : cases) EXPECT_THROW(DecodeIconOnWhite(c.file), ImageError) << c.what;
  // A PNG image inside an icon goes to the PNG reader: a 16 x 16 picture, or a clean failure.
  try {
    const TBitmap png = DecodeIconOnWhite(test::ReadFile(test::Corpora() / kPillow / "hopper_draw.ico"));
    EXPECT_EQ(png.Width(), 16);
  } catch (const ImageError&) {
  }
}

// Every icon file of the corpora either decodes or fails with ImageError.
TEST(Icon, EveryCorpusFileDecodesOrFailsCleanly) {
  test::own_readers::ExpectEveryCorpusFileDecodesOrFailsCleanly(
      ".ico", [](const std::vector<uint8_t>& b) { (void)DecodeIconOnWhite(b); }, "giflib");  // giflib's .ico are text
}

}  // namespace
}  // namespace ravlo
