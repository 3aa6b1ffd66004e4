// The DDS decoder: the corpora against independent decoders and against the Qt suite's own picture, the
// block formats' reserved modes, damaged files.
#include <gtest/gtest.h>

#include <filesystem>

#include "OwnReaderFixtures.h"
#include "platform/Error.h"
#include "readers/BptcBlocks.h"
#include "readers/Decoders.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::own_readers::CorpusCase;
using test::own_readers::Decode;
using test::own_readers::Oracle;

// Both folders are relative; the tests put test::Corpora() in front before opening a file.
const fs::path kPillow = fs::path("pillow-test-images") / "Tests" / "images";
const fs::path kQt = fs::path("qtimageformats-images") / "tests" / "shared" / "images" / "dds";

TEST(Dds, CorpusFilesMatchAnIndependentDecoder) {
  test::own_readers::ExpectCorpusMatchesOracles(DecodeDds, {
      // Plain surfaces by their masks.
      {kPillow / "hopper.dds", Oracle::Pillow, false, 0},
      {kPillow / "uncompressed_rgb.dds", Oracle::Pillow, true, 0},
      {kPillow / "uncompressed_l.dds", Oracle::Pillow, false, 0},
      {kPillow / "uncompressed_la.dds", Oracle::Pillow, true, 0},
      {kQt / "A8R8G8B8.dds", Oracle::ImageMagick, true, 0},
      {kQt / "A8B8G8R8.dds", Oracle::Pillow, true, 0},
      {kQt / "X8R8G8B8.dds", Oracle::ImageMagick, false, 0},
      {kQt / "R8G8B8.dds", Oracle::ImageMagick, false, 0},
      {kQt / "R5G6B5.dds", Oracle::ImageMagick, false, 1},
      {kQt / "A1R5G5B5.dds", Oracle::ImageMagick, true, 1},
      {kQt / "A4R4G4B4.dds", Oracle::ImageMagick, true, 0},
      {kQt / "L8.dds", Oracle::ImageMagick, false, 0},
      {kQt / "A8L8.dds", Oracle::Pillow, true, 0},
      {kQt / "mipmaps.dds", Oracle::Pillow, true, 0},
      // Block compression, odd sizes, the extended header.
      {kPillow / "dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", Oracle::Pillow, true, 0},
      {kPillow / "dxt3-argb-8bbp-explicitalpha_MipMaps-1.dds", Oracle::Pillow, true, 0},
      {kPillow / "dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds", Oracle::Pillow, true, 0},
      {kPillow / "dxt5-colorblock-alpha-issue-4142.dds", Oracle::Pillow, true, 0},
      {kQt / "DXT1.dds", Oracle::ImageMagick, true, 0},
      {kQt / "DXT5.dds", Oracle::Pillow, true, 0},
      {kPillow / "ati1.dds", Oracle::Pillow, false, 0},
      {kPillow / "ati2.dds", Oracle::Pillow, false, 0},
      {kPillow / "bc5_unorm.dds", Oracle::Pillow, false, 0},
      {kPillow / "argb-32bpp_MipMaps-1.dds", Oracle::Pillow, true, 0},
      {kPillow / "DXGI_FORMAT_R8G8B8A8_UNORM_SRGB.dds", Oracle::Pillow, true, 0},
  });
}

// The Qt suite shows one picture in every DDS format; formats that no independent decoder here reads
// are held against its A8R8G8B8 file, within what their fewer bits can hold.
TEST(Dds, FormatsWithoutAnOracleShowTheSamePicture) {
  const DecodedImage ref = Decode(DecodeDds, test::Corpora() / kQt / "A8R8G8B8.dds");
  // Both sides are brought to four bytes per pixel with alpha last, so one byte index means the
  // same pixel and channel in each.
  const DecodedImage ref_rgba = ConvertLayout(ref, Layout::A8R8G8B8);
  // The tolerances follow the step between neighbouring levels. Five bits give 255 / 31, about
  // 8.2, hence 9; four bits give 255 / 15 = 17, hence 20; ten bits lose at most a rounding step.
  // Formats with eight or more exact bits must match fully.
  const struct { const char* name; int tolerance; } cases[] = {
      {"X8B8G8R8.dds", 0}, {"A16B16G16R16.dds", 0}, {"A32B32G32R32F.dds", 0}, {"X1R5G5B5.dds", 9},
      {"X4R4G4B4.dds", 20}, {"A2R10G10B10.dds", 1}, {"A2B10G10R10.dds", 1},
  };
  for (const auto& c : cases) {
    const DecodedImage im = ConvertLayout(Decode(DecodeDds, test::Corpora() / kQt / c.name), Layout::A8R8G8B8);
    // The sizes have to stop the test when they differ, because the loop below indexes the
    // reference with positions taken from this image.
    ASSERT_EQ(im.width, ref.width) << c.name;
    ASSERT_EQ(im.height, ref.height) << c.name;
    int worst = 0;
    // Alpha bytes are skipped, and colour counts only where the reference alpha is not zero. The
    // expression i - i % 4 + 3 finds the alpha of the same pixel: for i = 6 it is 6 - 2 + 3 = 7. A
    // format without alpha can therefore differ under clear pixels without failing.
    for (size_t i = 0; i < im.pixels.size(); ++i)
      if (i % 4 != 3 && ref_rgba.pixels[i - i % 4 + 3] != 0)  // colour where the picture is not clear
        worst = std::max(worst, std::abs(im.pixels[i] - ref_rgba.pixels[i]));
    EXPECT_LE(worst, c.tolerance) << c.name;
  }
}

// Packed 16-bit and grey surfaces must come out in their own layout, not widened, since later
// steps pick the bitmap depth from it. Block-compressed files all expect A8R8G8B8 here, even ati1
// and bc6h, whose formats carry no alpha.
TEST(Dds, KeepsItsNaturalLayouts) {
  const struct { fs::path file; Layout layout; } cases[] = {
      {kQt / "R5G6B5.dds", Layout::R5G6B5},         {kQt / "X1R5G5B5.dds", Layout::X1R5G5B5},
      {kQt / "A1R5G5B5.dds", Layout::A1R5G5B5},     {kQt / "X8R8G8B8.dds", Layout::X8R8G8B8},
      {kQt / "L16.dds", Layout::Gray16},            {kQt / "A8L8.dds", Layout::A8Gray8},
      {kQt / "DXT1.dds", Layout::A8R8G8B8},         {kPillow / "ati1.dds", Layout::A8R8G8B8},
      {kPillow / "ati2.dds", Layout::A8R8G8B8},     {kPillow / "bc6h.dds", Layout::A8R8G8B8},
      {kPillow / "DXGI_FORMAT_BC7_UNORM_SRGB.dds", Layout::A8R8G8B8},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(DecodeDds, test::Corpora() / c.file).layout, c.layout) << c.file;
}

TEST(Dds, UnsupportedAndDamagedCorpusFilesFailCleanly) {
  const fs::path refused[] = {
      kPillow / "bc5_snorm.dds", kPillow / "palette.dds", kPillow / "unimplemented_pfflags.dds", kPillow / "unimplemented_pixel_format.dds",
      kPillow / "unsupported_bitcount.dds", kPillow / "zero_mask_totals.dds", kQt / "YUY2.dds", kQt / "V8U8.dds",
      kQt / "A16B16G16R16F.dds",
      kPillow / "timeout-041dd17dfde800360a47a172269df127af138c6b.dds",
      kPillow / "timeout-c60a3d7314213624607bfb3e38d551a8b24a7435.dds",
  };
  for (const fs::path& f : refused) EXPECT_THROW(Decode(DecodeDds, test::Corpora() / f), ImageError) << f;
  // Block-compressed files cut inside the extended header or one byte short of their first surface.
  for (const char* name : {"DXGI_FORMAT_BC7_UNORM_SRGB.dds", "bc6h_sf.dds"}) {
    // The uncut file is decoded first, both to prove that it loads and to get the dimensions from
    // which the cut is computed.
    const std::vector<uint8_t> whole = test::ReadFile(test::Corpora() / kPillow / name);
    const DecodedImage im = DecodeDds(whole);
    // The pixel data starts at 148: 4 bytes of signature, 124 of header and 20 of extended header.
    // Each 4 x 4 block takes 16 bytes, and partial blocks count as whole ones. A 5 x 5 picture
    // would need 2 x 2 blocks, so its surface would end at 148 + 64 = 212.
    const size_t surface = 148 + 16 * static_cast<size_t>((im.width + 3) / 4) * ((im.height + 3) / 4);
    // 140 falls between the end of the plain header at 128 and the end of the extended one at 148.
    // The other cut removes only the last byte of the last block of the first surface.
    for (const size_t keep : {size_t{140}, surface - 1}) {
      try {
        (void)DecodeDds(Bytes(whole).first(keep));
        // Reached only when the decoder accepts the cut data, since a throw jumps past it.
        ADD_FAILURE() << name << " cut to " << keep << " loaded";
      } catch (const ImageError& e) {
        // The message is checked as well, so that a refusal for some other reason, such as an
        // unsupported format, does not pass as detected truncation.
        EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << name << ": " << e.what();
      }
    }
  }
}

// The reserved block modes decode to the formats' defined fill: transparent black for BC7, black for BC6H.
TEST(Dds, ReservedBlockModes) {
  uint8_t block[16];
  // None of these bytes is zero (i = 5 gives 90 + 185 = 275, stored as 19), so a zero result below
  // cannot simply be copied from the block.
  for (int i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(0x5A + 37 * i);
  // BC7 gives its mode by the position of the lowest set bit in the first byte; with no bit set
  // there is no valid mode.
  block[0] = 0;
  uint8_t rgba[16][4];
  DecodeBc7Block(block, rgba);
  // The OR is zero only if all four channels are zero, so one comparison covers the pixel.
  for (const auto& px : rgba) EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0);
  for (const uint8_t mode : {19, 23, 27, 31}) {
    // BC6H keeps these modes in the low five bits. The upper three are set to ones, so mode 19
    // becomes 0xF3, and the decoder has to mask them off to recognise it.
    block[0] = static_cast<uint8_t>(0xE0 | mode);
    // The reserved modes must give black for signed and unsigned blocks alike, so each mode is
    // decoded both ways.
    for (const bool is_signed : {false, true}) {
      uint16_t rgb[16][3];
      DecodeBc6hBlock(block, is_signed, rgb);
      for (const auto& px : rgb) EXPECT_EQ(px[0] | px[1] | px[2], 0) << int(mode);
    }
  }
}

// Every DDS file of the corpora either decodes or fails with ImageError.
TEST(Dds, EveryCorpusFileDecodesOrFailsCleanly) {
  test::own_readers::ExpectEveryCorpusFileDecodesOrFailsCleanly(".dds", [](const std::vector<uint8_t>& b) { (void)DecodeDds(b); });
}

}  // namespace
}  // namespace ravlo
