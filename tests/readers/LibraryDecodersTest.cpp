// The decoders built on maintained libraries (PNG, JPEG, GIF, TIFF, JPEG 2000, MNG/JNG), checked against the
// public suites, their reference decodes and an independent decoder (Pillow; ImageMagick for MNG).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/Error.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"
#include "readers/Registry.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;

fs::path Suite(const std::string& relative) { return test::Corpora() / relative; }
fs::path Fixture(const std::string& name) { return test::TestData() / "readers" / name; }

DecodedImage DecodeFile(DecodedImage (*decoder)(Bytes), const fs::path& path) {
  const std::vector<uint8_t> bytes = test::ReadFile(path);
  return decoder(bytes);
}

// The image through the copy rule as 32-bit blue, green, red, alpha, so every layout compares alike.
DecodedImage AsBgra(const DecodedImage& image) { return ConvertLayout(image, Layout::A8R8G8B8); }

// Largest difference of any colour sample (and of alpha when the raster has it) between a bitmap made by
// the copy rule and a reference raster.
int MaxDifference(const TBitmap& bitmap, const test::Raster& ref) {
  EXPECT_EQ(bitmap.Width(), ref.width);
  EXPECT_EQ(bitmap.Height(), ref.height);
  if (bitmap.Width() != ref.width || bitmap.Height() != ref.height) return 999;
  int worst = 0;
  std::vector<uint8_t> bgr(static_cast<size_t>(ref.width) * 3);
  for (int y = 0; y < ref.height; ++y) {
    bitmap.ReadRowBGR(y, bgr.data());
    for (int x = 0; x < ref.width; ++x) {
      const uint8_t* r = ref.pixels.data() + (static_cast<size_t>(y) * ref.width + x) * ref.channels;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(bgr[3 * x + 2 - c] - r[c]));
      if (ref.channels == 4) {
        const int alpha = bitmap.GetPixelFormat() == PixelFormat::pf32bit ? bitmap.ScanLine(y)[4 * x + 3] : 255;
        worst = std::max(worst, std::abs(alpha - r[3]));
      }
    }
  }
  return worst;
}

bool Fails(DecodedImage (*decoder)(Bytes), const std::vector<uint8_t>& bytes) {
  try {
    decoder(bytes);
  } catch (const ImageError&) {
    return true;
  }
  return false;
}

TEST(LibraryDecoders, PngSuiteLoadsAndItsBrokenFilesFail) {
  int seen = 0;
  for (const auto& e : fs::directory_iterator(Suite("pngsuite/png"))) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".png") continue;
    ++seen;
    const std::vector<uint8_t> bytes = test::ReadFile(e.path());
    if (name[0] == 'x') {
      EXPECT_TRUE(Fails(DecodePng, bytes)) << name;
      EXPECT_TRUE(Fails(DecodePngWithAlpha, bytes)) << name;
      continue;
    }
    try {
      const DecodedImage natural = DecodePng(bytes);
      const DecodedImage with_alpha = DecodePngWithAlpha(bytes);
      EXPECT_EQ(with_alpha.layout, Layout::A8R8G8B8) << name;
      EXPECT_EQ(with_alpha.width, natural.width) << name;
      EXPECT_EQ(with_alpha.height, natural.height) << name;
      CopyToBitmap(natural);
    } catch (const ImageError& err) {
      ADD_FAILURE() << name << ": " << err.what();
    }
  }
  EXPECT_GT(seen, 150);
}

TEST(LibraryDecoders, PngNaturalLayouts) {
  const std::pair<const char*, Layout> cases[] = {
      {"basn0g01.png", Layout::Gray8},     {"basn0g16.png", Layout::Gray16},
      {"basn3p02.png", Layout::Index8},    {"basn4a08.png", Layout::A8Gray8},
      {"basn4a16.png", Layout::A16Gray16}, {"basn2c08.png", Layout::R8G8B8},
      {"basn2c16.png", Layout::B16G16R16}, {"basn6a08.png", Layout::A8R8G8B8},
      {"basn6a16.png", Layout::A16B16G16R16},
      // A transparency key colour becomes an alpha channel.
      {"tbbn0g04.png", Layout::A8Gray8},   {"tbrn2c08.png", Layout::A8R8G8B8},
      {"tbbn2c16.png", Layout::A16B16G16R16},
  };
  for (const auto& [name, layout] : cases)
    EXPECT_STREQ(LayoutName(DecodeFile(DecodePng, Suite("pngsuite/png/") / name).layout), LayoutName(layout)) << name;
}

TEST(LibraryDecoders, PngWithAlphaLeavesKeyColoursOpaqueButKeepsPaletteAlphas) {
  // RGB with a key colour: the key makes pixels transparent in the natural layout, never on the PNG path.
  const fs::path keyed = Suite("pngsuite/png/tbrn2c08.png");
  const DecodedImage natural = AsBgra(DecodeFile(DecodePng, keyed));
  const DecodedImage loaded = DecodeFile(DecodePngWithAlpha, keyed);
  size_t keyed_pixels = 0;
  for (size_t i = 3; i < natural.pixels.size(); i += 4) keyed_pixels += natural.pixels[i] == 0;
  EXPECT_GT(keyed_pixels, 0u);
  for (size_t i = 0; i < loaded.pixels.size(); i += 4) {
    ASSERT_EQ(loaded.pixels[i + 3], 255) << "pixel " << i / 4;
    ASSERT_TRUE(std::equal(&loaded.pixels[i], &loaded.pixels[i + 3], &natural.pixels[i])) << "pixel " << i / 4;
  }

  // Palette with tRNS alphas, and 16-bit RGB: colour and alpha as an independent decoder gives them.
  for (const char* name : {"tbbn3p08.png", "basn2c16.png", "basi4a16.png"}) {
    const fs::path path = Suite("pngsuite/png/") / name;
    TBitmap bitmap = CopyToBitmap(DecodeFile(DecodePngWithAlpha, path));
    EXPECT_LE(MaxDifference(bitmap, test::DecodeWithPillow(path, true)), 1) << name;
  }
}

TEST(LibraryDecoders, HalfTransparentPngPixelIsDarkenedByTheLoadingStep) {
  TBitmap bitmap;
  LoadPngSource(Fixture("png_half_red.png").string(), bitmap);
  ASSERT_EQ(bitmap.GetPixelFormat(), PixelFormat::pf32bit);
  const uint8_t* row = bitmap.ScanLine(0);
  EXPECT_EQ(std::vector<int>(row, row + 8), (std::vector<int>{0, 0, 128, 128, 255, 0, 0, 255}));
}

// One table for every format: the general reader's result through the copy rule against Pillow.
TEST(LibraryDecoders, PixelsMatchPillow) {
  struct Case {
    const char* path;
    int tolerance;
    bool alpha;  // compare alpha too
  };
  const Case cases[] = {
      {"pngsuite/png/basi3p04.png", 0, false},         // interlaced 4-bit palette
      {"pngsuite/png/basn2c16.png", 1, false},         // 16-bit RGB (Pillow keeps the high byte)
      {"pngsuite/png/tbrn2c08.png", 0, true},          // key colour as alpha
      {"pillow-test-images/Tests/images/hopper.jpg", 2, false},
      {"pillow-test-images/Tests/images/hopper_gray.jpg", 2, false},
      {"pillow-test-images/Tests/images/pil_sample_cmyk.jpg", 2, false},  // Adobe inverted CMYK
      {"pillow-test-images/Tests/images/iss634.gif", 0, false},            // local colour map
      {"pillow-test-images/Tests/images/first_frame_transparency.gif", 0, true},  // frame at an offset
      {"libtiff-test-images/test/images/palette-1c-4b.tiff", 0, false},
      {"libtiff-test-images/test/images/miniswhite-1c-1b.tiff", 0, false},
      {"libtiff-test-images/test/images/rgb-3c-16b.tiff", 1, false},
      {"libtiff-test-images/test/images/quad-tile.jpg.tiff", 2, false},   // JPEG tiles
      {"libtiff-test-images/test/images/test_two_ifds.tif", 0, false},   // first page only
      {"pillow-test-images/Tests/images/test-card-lossless.jp2", 0, false},
      {"pillow-test-images/Tests/images/rgb_trns_ycbc.jp2", 0, true},
  };
  for (const Case& c : cases) {
    const fs::path path = Suite(c.path);
    try {
      TBitmap bitmap = CopyToBitmap(LoadFirstImage(path.string()));
      EXPECT_LE(MaxDifference(bitmap, test::DecodeWithPillow(path, c.alpha)), c.tolerance) << c.path;
    } catch (const ImageError& err) {
      ADD_FAILURE() << c.path << ": " << err.what();
    }
  }
  // Luma and 4:2:0 chroma in a bare code stream: the chroma planes are stretched to the full size.
  const fs::path chroma = Fixture("j2k_chroma_420.j2k");
  EXPECT_LE(MaxDifference(CopyToBitmap(DecodeFile(DecodeJpeg2000, chroma)), test::DecodeWithPillow(chroma)), 3);
}

TEST(LibraryDecoders, GifFirstFrameMatchesGiflibReferenceDecodes) {
  // The reference decodes of single-frame pictures (the others hold every frame drawn over the first).
  for (const char* name : {"gifgrid", "porsche", "solid2", "treescap", "treescap-interlaced", "x-trans"}) {
    const fs::path dir = Suite("giflib-pics/original");
    const DecodedImage gif = DecodeFile(DecodeGif, dir / "pic" / (std::string(name) + ".gif"));
    const std::vector<uint8_t> rgb = test::ReadFile(dir / "tests" / (std::string(name) + ".rgb"));
    ASSERT_EQ(gif.layout, Layout::Index8);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(gif.width) * gif.height * 3) << name;
    size_t wrong = 0;
    for (size_t i = 0; i < gif.pixels.size(); ++i) {
      const PaletteEntryA& e = gif.palette[gif.pixels[i]];
      wrong += e.r != rgb[3 * i] || e.g != rgb[3 * i + 1] || e.b != rgb[3 * i + 2];
    }
    EXPECT_EQ(wrong, 0u) << name;
  }
}

TEST(LibraryDecoders, GifScreenAroundTheFirstFrame) {
  // 6 x 4 screen, background index 2; a 2 x 2 frame at (2, 1) of indexes 0 1 / 1 0 (or 1 3, 3 transparent).
  const DecodedImage plain = DecodeFile(DecodeGif, Fixture("gif_frame_on_background.gif"));
  ASSERT_EQ(plain.width, 6);
  ASSERT_EQ(plain.height, 4);
  EXPECT_EQ(plain.pixels, (std::vector<uint8_t>{2, 2, 2, 2, 2, 2,  //
                                                2, 2, 0, 1, 2, 2,  //
                                                2, 2, 1, 0, 2, 2,  //
                                                2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(plain.palette[2], (PaletteEntryA{0, 0, 255, 255}));

  const DecodedImage transparent = DecodeFile(DecodeGif, Fixture("gif_frame_transparent.gif"));
  EXPECT_EQ(transparent.pixels, (std::vector<uint8_t>{3, 3, 3, 3, 3, 3,  //
                                                      3, 3, 0, 1, 3, 3,  //
                                                      3, 3, 1, 3, 3, 3,  //
                                                      3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(transparent.palette[3].a, 0);
  EXPECT_EQ(transparent.palette[0].a, 255);

  // A 3 x 2 frame at (1, 1) on a 2 x 2 screen (background index 1): the screen grows to 4 x 3.
  const DecodedImage grown = DecodeFile(DecodeGif, Fixture("gif_frame_past_screen.gif"));
  EXPECT_EQ(grown.width, 4);
  EXPECT_EQ(grown.height, 3);
  EXPECT_EQ(grown.pixels, (std::vector<uint8_t>{1, 1, 1, 1, 1, 0, 1, 2, 1, 3, 0, 1}));

  // No colour map at all: the indexes are grey levels.
  const DecodedImage grey = DecodeFile(DecodeGif, Suite("pillow-test-images/Tests/images/no_palette.gif"));
  EXPECT_EQ(grey.palette[200], (PaletteEntryA{200, 200, 200, 255}));
}

TEST(LibraryDecoders, TruncatedJpegLoadsAsFarAsItsDataGoes) {
  std::vector<uint8_t> bytes = test::ReadFile(Suite("pillow-test-images/Tests/images/hopper.jpg"));
  const DecodedImage whole = DecodeJpeg(bytes);
  bytes.resize(bytes.size() / 2);
  const DecodedImage half = DecodeJpeg(bytes);
  ASSERT_EQ(half.width, whole.width);
  ASSERT_EQ(half.height, whole.height);
  EXPECT_TRUE(std::equal(whole.Row(0), whole.Row(8), half.Row(0)));
  const uint8_t* last = half.Row(half.height - 1);
  EXPECT_TRUE(std::all_of(last, last + half.width * 3, [](uint8_t v) { return v == 128; }));

  EXPECT_TRUE(Fails(DecodeJpeg, {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xD9}));
}

TEST(LibraryDecoders, DamagedTiffPagesLoadAsLibtiffConvertsThem) {
  // The suite's own conversion of a strip with trailing junk.
  const fs::path dir = Suite("libtiff-test-images/test");
  const DecodedImage extra = DecodeFile(DecodeTiff, dir / "images/deflate-last-strip-extra-data.tiff");
  const DecodedImage reference = DecodeFile(DecodeTiff, dir / "refs/o-deflate-last-strip-extra-data.tiff");
  EXPECT_EQ(AsBgra(extra).pixels, AsBgra(reference).pixels);

  // A fax page with broken lines: what decodes of each strip stays, as libtiff's RGBA converter keeps it.
  if (!test::HaveTool("/usr/bin/tiff2rgba")) GTEST_SKIP() << "no tiff2rgba";
  const fs::path fax = dir / "images/testfax3_bug54_1dnoEOL.tif";
  test::TempDir tmp;
  test::Run("/usr/bin/tiff2rgba " + test::Quote(fax.string()) + " " + test::Quote((tmp / "rgba.tif").string()), true);
  const DecodedImage converted = DecodeFile(DecodeTiff, tmp / "rgba.tif");
  const DecodedImage ours = DecodeFile(DecodeTiff, fax);
  ASSERT_EQ(ours.layout, Layout::Gray8);
  ASSERT_EQ(converted.pixels.size(), ours.pixels.size() * 4);
  size_t wrong = 0;
  for (size_t i = 0; i < ours.pixels.size(); ++i) wrong += converted.pixels[4 * i] != ours.pixels[i];
  EXPECT_EQ(wrong, 0u);
}

TEST(LibraryDecoders, MngShowsItsFirstFrameAndItsLoopsEnd) {
  // One embedded 4 x 3 image of red at alpha 128, straight (not premultiplied).
  const DecodedImage frame = DecodeFile(DecodeMng, Fixture("mng_half_red.mng"));
  ASSERT_EQ(frame.layout, Layout::A8R8G8B8);
  ASSERT_EQ(frame.width * frame.height, 12);
  for (size_t i = 0; i < frame.pixels.size(); i += 4)
    EXPECT_EQ(std::vector<int>(&frame.pixels[i], &frame.pixels[i + 4]), (std::vector<int>{0, 0, 255, 128}));

  // Loops end: two billion turns without a frame fail; two billion turns of a green and a blue frame of no
  // duration give the picture that stands when the turn ends, the blue one.
  EXPECT_TRUE(Fails(DecodeMng, test::ReadFile(Fixture("mng_loops_without_frame.mng"))));
  const DecodedImage instant = DecodeFile(DecodeMng, Fixture("mng_endless_instant_frames.mng"));
  ASSERT_EQ(instant.pixels.size(), 48u);
  EXPECT_EQ(std::vector<int>(instant.pixels.begin(), instant.pixels.begin() + 4), (std::vector<int>{255, 0, 0, 255}));

  // A JNG whose header gives an alpha depth without an alpha channel still loads.
  const fs::path jng = Suite("imagemagick-perlmagick/PerlMagick/t/jng/input_gray.jng");
  EXPECT_LE(MaxDifference(CopyToBitmap(DecodeFile(DecodeMng, jng)), test::DecodeWithImageMagick(jng)), 2);
  const fs::path mng = Suite("qtimageformats-images/tests/shared/images/mng/ball.mng");
  EXPECT_LE(MaxDifference(CopyToBitmap(DecodeFile(DecodeMng, mng)), test::DecodeWithImageMagick(mng, true)), 1);
}

void PutBe(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// Makes the checksum of the chunk starting at `at` (length field) match its contents.
void FixChunkCrc(std::vector<uint8_t>& b, size_t at) {
  const uint32_t length = (uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
  PutBe(b, at + 8 + length, static_cast<uint32_t>(crc32(0, b.data() + at + 4, length + 4)), 4);
}

// Sets the value of a short or long TIFF tag of the first directory (either byte order).
void SetTiffTag(std::vector<uint8_t>& b, uint16_t tag, uint32_t value) {
  const bool le = b[0] == 'I';
  auto get = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t{b[at + i]} << (8 * (le ? i : n - 1 - i));
    return v;
  };
  const size_t ifd = get(4, 4);
  for (uint32_t i = 0, count = get(ifd, 2); i < count; ++i) {
    const size_t entry = ifd + 2 + 12 * i;
    if (get(entry, 2) != tag) continue;
    const int n = get(entry + 2, 2) == 3 ? 2 : 4;
    for (int k = 0; k < n; ++k) b[entry + 8 + k] = static_cast<uint8_t>(value >> (8 * (le ? k : n - 1 - k)));
  }
}

// Headers that claim 60000 x 60000 pixels (65535 for GIF) fail before anything of that size is allocated
// (under the address sanitizer such an allocation would end the test).
TEST(LibraryDecoders, HugeDimensionsFailBeforeAllocating) {
  std::vector<uint8_t> png = test::ReadFile(Suite("pngsuite/png/basn0g08.png"));
  PutBe(png, 16, 60000, 4), PutBe(png, 20, 60000, 4), FixChunkCrc(png, 8);

  std::vector<uint8_t> jpeg = test::ReadFile(Suite("pillow-test-images/Tests/images/hopper.jpg"));
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      PutBe(jpeg, i + 5, 60000, 2), PutBe(jpeg, i + 7, 60000, 2);
      break;
    }

  std::vector<uint8_t> gif = test::ReadFile(Suite("pillow-test-images/Tests/images/hopper.gif"));
  std::fill(gif.begin() + 6, gif.begin() + 10, 0xFF);  // logical screen 65535 x 65535

  std::vector<uint8_t> tiff = test::ReadFile(Suite("libtiff-test-images/test/images/rgb-3c-8b.tiff"));
  SetTiffTag(tiff, 256, 60000), SetTiffTag(tiff, 257, 60000);
  std::vector<uint8_t> fax = test::ReadFile(Suite("libtiff-test-images/test/images/testfax4.tiff"));
  SetTiffTag(fax, 256, 60000), SetTiffTag(fax, 257, 60000);

  std::vector<uint8_t> j2k = test::ReadFile(Suite("pillow-test-images/Tests/images/issue_6194.j2k"));
  PutBe(j2k, 8, 60000, 4), PutBe(j2k, 12, 60000, 4);  // Xsiz, Ysiz of the SIZ marker

  std::vector<uint8_t> mng = test::ReadFile(Fixture("mng_half_red.mng"));
  PutBe(mng, 16, 60000, 4), PutBe(mng, 20, 60000, 4), FixChunkCrc(mng, 8);

  const std::pair<DecodedImage (*)(Bytes), const std::vector<uint8_t>*> cases[] = {
      {DecodePng, &png},   {DecodePngWithAlpha, &png}, {DecodeJpeg, &jpeg},     {DecodeGif, &gif},
      {DecodeTiff, &tiff}, {DecodeTiff, &fax},         {DecodeJpeg2000, &j2k}, {DecodeMng, &mng}};
  int i = 0;
  for (const auto& [decoder, bytes] : cases) EXPECT_TRUE(Fails(decoder, *bytes)) << "case " << i++;
}

// Every file of these formats in the suites loads through the general reader, except the ones listed,
// which fail with the reader's error (never a crash, a hang or another exception).
TEST(LibraryDecoders, EverySuiteFileLoadsOrFailsCleanly) {
  const std::set<std::string> extensions = {".png", ".jpg", ".gif", ".tif", ".tiff", ".jp2", ".j2k", ".jpf",
                                            ".mng", ".jng"};
  const std::set<std::string> failing = {
      // GIF: a frame of no width, one reaching 66601 rows down, an LZW code size of 11 (more than 8).
      "zero_width.gif", "decompression_bomb.gif", "issue_2811.gif",
      // TIFF: 64-bit floating-point samples.
      "test_float64_predictor2_be_lzw.tif", "test_float64_predictor2_le_lzw.tif",
      // JPEG 2000: headers that OpenJPEG rejects.
      "unknown_mode.j2k", "zero_height.j2k", "balloon_eciRGBv2_aware.jp2", "expected_to_read.jp2",
      "not_enough_data.jp2", "unbound_variable.jp2",
      // MNG/JNG: a cut file; progressive JNGs whose JPEG alpha libmng refuses.
      "corrupt.mng", "input_gray_prog_jdaa.jng", "input_prog_jdaa.jng"};
  int loaded = 0;
  for (const auto& e : fs::recursive_directory_iterator(test::Corpora())) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || !extensions.count(ext)) continue;
    if (e.path().parent_path().filename() == "png" && name[0] == 'x') continue;  // the PngSuite test's
    const bool should_fail = failing.count(name) > 0;
    try {
      const DecodedImage image = LoadFirstImage(e.path().string());
      const TBitmap bitmap = CopyToBitmap(image);
      EXPECT_FALSE(should_fail) << name << " loads";
      EXPECT_GT(bitmap.Width() * bitmap.Height(), 0) << name;
      ++loaded;
    } catch (const ImageError& err) {
      EXPECT_TRUE(should_fail) << name << ": " << err.what();
    }
  }
  EXPECT_GT(loaded, 300);
}

}  // namespace
}  // namespace ravlo
