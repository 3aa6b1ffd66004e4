// Our own BMP, TGA, PCX, netpbm and XPM decoders: public test suites compared pixel by pixel with an
// independent decoder, the damaged files of those suites, and small hand-made files for the cases the
// suites do not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using Decoder = DecodedImage (*)(Bytes);

DecodedImage DecodeBytes(Decoder decode, const std::vector<uint8_t>& b) { return decode(Bytes(b.data(), b.size())); }
DecodedImage DecodeFile(Decoder decode, const fs::path& p) { return DecodeBytes(decode, test::ReadFile(p)); }
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

enum class Oracle { ImageMagick, Pillow };

// RGBA references for many files from one run of the oracle (starting Python or ImageMagick once per
// file would make these tests slow).
std::vector<test::Raster> References(Oracle oracle, const std::vector<fs::path>& files) {
  if (files.empty()) return {};
  test::TempDir tmp;
  std::string cmd;
  if (oracle == Oracle::Pillow) {
    const std::string script =
        "import sys; from PIL import Image\n"
        "for i, f in enumerate(sys.argv[2:]):\n"
        "    im = Image.open(f); im.seek(0); im = im.convert('RGBA'); w, h = im.size\n"
        "    out = open('%s/%d.pam' % (sys.argv[1], i), 'wb')\n"
        "    out.write(b'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH 4\\nMAXVAL 255\\nENDHDR\\n' % (w, h))\n"
        "    out.write(im.tobytes()); out.close()\n";
    cmd = "/usr/bin/python3 -c " + test::Quote(script) + " " + test::Quote(tmp.path().string());
    for (const fs::path& f : files) cmd += " " + test::Quote(f.string());
  } else {
    cmd = "/usr/bin/convert";
    for (const fs::path& f : files) cmd += " " + test::Quote(f.string() + "[0]");
    cmd += " -depth 8 -alpha on -type TrueColorAlpha +adjoin " + test::Quote("pam:" + (tmp / "%d.pam").string());
  }
  const test::CommandResult r = test::Run(cmd, true);
  if (r.exit_code != 0) throw std::runtime_error("oracle failed: " + r.out);
  std::vector<test::Raster> refs;
  for (size_t i = 0; i < files.size(); ++i)
    refs.push_back(test::ReadNetpbm(test::ReadFile(tmp / (std::to_string(i) + ".pam"))));
  return refs;
}

// The largest difference of any channel between our decode (through the copy rule's conversion) and the
// RGBA reference; alpha counts only when asked for.
int MaxDifference(const DecodedImage& im, const test::Raster& ref, bool alpha) {
  EXPECT_EQ(im.width, ref.width);
  EXPECT_EQ(im.height, ref.height);
  if (im.width != ref.width || im.height != ref.height || ref.channels != 4) return 256;
  EXPECT_NO_THROW(CopyToBitmap(im));
  const DecodedImage rgba = ConvertLayout(im, Layout::A8R8G8B8);
  int worst = 0;
  for (size_t i = 0; i < size_t(im.width) * im.height; ++i) {
    const uint8_t* ours = &rgba.pixels[4 * i];
    const uint8_t* theirs = &ref.pixels[4 * i];
    const int ch[4] = {ours[2], ours[1], ours[0], ours[3]};
    for (int c = 0; c < (alpha ? 4 : 3); ++c) worst = std::max(worst, std::abs(ch[c] - theirs[c]));
  }
  return worst;
}

struct Case {
  std::string path;      // below the corpora folder
  Oracle oracle;
  int tolerance;         // 5- and 16-bit channels are rounded differently by the oracles
  bool alpha = false;    // compare the alpha channel too
};

void ExpectAllMatch(Decoder decode, const std::vector<Case>& cases) {
  for (Oracle oracle : {Oracle::ImageMagick, Oracle::Pillow}) {
    std::vector<const Case*> mine;
    std::vector<fs::path> files;
    for (const Case& c : cases)
      if (c.oracle == oracle) mine.push_back(&c), files.push_back(test::Corpora() / c.path);
    const std::vector<test::Raster> refs = References(oracle, files);
    for (size_t i = 0; i < mine.size(); ++i) {
      SCOPED_TRACE(mine[i]->path);
      DecodedImage im;
      ASSERT_NO_THROW(im = DecodeFile(decode, files[i]));
      EXPECT_LE(MaxDifference(im, refs[i], mine[i]->alpha), mine[i]->tolerance);
    }
  }
}

// Either an image the copy rule accepts or an ImageError; never anything else.
bool LoadsOrFailsCleanly(Decoder decode, const fs::path& p) {
  try {
    CopyToBitmap(DecodeFile(decode, p));
    return true;
  } catch (const ImageError&) {
    return false;
  }
}

class OwnDecoders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(test::Corpora() / "bmpsuite")) GTEST_SKIP() << "corpora not found";
    if (!test::HaveTool("/usr/bin/convert") || !test::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "no oracle";
  }
};

// ---------------------------------------------------------------------------------------------- BMP

TEST_F(OwnDecoders, BmpSuiteGoodFilesMatchImageMagick) {
  std::vector<Case> cases;
  for (const auto& e : fs::directory_iterator(test::Corpora() / "bmpsuite/g")) {
    const std::string name = "bmpsuite/g/" + e.path().filename().string();
    const bool sixteen = name.find("rgb16") != std::string::npos;
    cases.push_back({name, Oracle::ImageMagick, sixteen ? 3 : 0});
  }
  ExpectAllMatch(DecodeBmp, cases);
}

TEST_F(OwnDecoders, BmpSuiteQuestionableFilesWeSupport) {
  const std::vector<Case> cases = {
      {"bmpsuite/q/pal1p1.bmp", Oracle::ImageMagick, 0},
      {"bmpsuite/q/pal4rletrns.bmp", Oracle::ImageMagick, 0},  // skipped pixels take palette index 0
      {"bmpsuite/q/pal8rletrns.bmp", Oracle::ImageMagick, 0},
      {"bmpsuite/q/pal8offs.bmp", Oracle::ImageMagick, 0},
      {"bmpsuite/q/pal8os2sp.bmp", Oracle::ImageMagick, 0},
      {"bmpsuite/q/pal8os2v2.bmp", Oracle::Pillow, 0},
      {"bmpsuite/q/pal8os2v2-16.bmp", Oracle::ImageMagick, 0},
      {"bmpsuite/q/rgb24largepal.bmp", Oracle::ImageMagick, 0},
      {"bmpsuite/q/rgb32-xbgr.bmp", Oracle::ImageMagick, 0},
      {"bmpsuite/q/rgb32h52.bmp", Oracle::ImageMagick, 0},
      {"bmpsuite/q/rgb32-111110.bmp", Oracle::ImageMagick, 1},
      {"bmpsuite/q/rgb32fakealpha.bmp", Oracle::ImageMagick, 0},
      {"bmpsuite/q/rgba32-1.bmp", Oracle::ImageMagick, 0, true},
      {"bmpsuite/q/rgba32-2.bmp", Oracle::ImageMagick, 0, true},
      {"bmpsuite/q/rgba32h56.bmp", Oracle::ImageMagick, 0, true},
      {"pillow-test-images/Tests/images/hopper_rle8_row_overflow.bmp", Oracle::Pillow, 0},
      {"pillow-test-images/Tests/images/rgb32bf-rgba.bmp", Oracle::Pillow, 0, true},
  };
  ExpectAllMatch(DecodeBmp, cases);

  // The remaining questionable files may load or fail, but cleanly.
  for (const auto& e : fs::directory_iterator(test::Corpora() / "bmpsuite/q"))
    LoadsOrFailsCleanly(DecodeBmp, e.path());
}

TEST_F(OwnDecoders, BmpLayoutFollowsTheBitFields) {
  const struct {
    const char* name;
    Layout layout;
  } cases[] = {
      {"g/pal1.bmp", Layout::Index8},       {"q/pal2.bmp", Layout::Index8},
      {"g/rgb16.bmp", Layout::X1R5G5B5},    {"g/rgb16-565.bmp", Layout::R5G6B5},
      {"q/rgba16-5551.bmp", Layout::A1R5G5B5}, {"q/rgba16-4444.bmp", Layout::A4R4G4B4},
      {"q/rgb16-231.bmp", Layout::R8G8B8},  {"q/rgb24rle24.bmp", Layout::R8G8B8},
      {"g/rgb32.bmp", Layout::X8R8G8B8},    {"q/rgb32fakealpha.bmp", Layout::X8R8G8B8},
      {"q/rgba32-1.bmp", Layout::A8R8G8B8}, {"q/rgba32abf.bmp", Layout::A8R8G8B8},
      {"q/rgb32-7187.bmp", Layout::R8G8B8}, {"q/rgba32-1010102.bmp", Layout::A8R8G8B8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeFile(DecodeBmp, test::Corpora() / "bmpsuite" / c.name).layout, c.layout);
  }
  // Unused fourth bytes are cleared.
  const DecodedImage fake = DecodeFile(DecodeBmp, test::Corpora() / "bmpsuite/q/rgb32fakealpha.bmp");
  for (size_t i = 3; i < fake.pixels.size(); i += 4) ASSERT_EQ(fake.pixels[i], 0);
}

// The suite stores one picture in many variants: each group must decode to the same pixels, alpha included.
TEST_F(OwnDecoders, BmpSuiteVariantsOfOnePictureDecodeAlike) {
  const std::vector<std::vector<std::string>> groups = {
      {"g/pal8.bmp", "g/pal8os2.bmp", "q/pal8os2-sz.bmp", "q/pal8os2-hs.bmp", "q/pal8os2v2.bmp",
       "q/pal8os2v2-16.bmp", "q/pal8os2v2-40sz.bmp", "q/pal8os2v2-sz.bmp", "q/rgb24rle24.bmp",
       "q/pal8oversizepal.bmp", "g/pal8rle.bmp", "g/pal8v5.bmp"},
      {"g/pal4.bmp", "g/pal4rle.bmp"},
      {"g/rgb24.bmp", "g/rgb32.bmp", "g/rgb32bf.bmp", "q/rgb32-xbgr.bmp", "q/rgb32h52.bmp"},
      {"q/rgba32-1.bmp", "q/rgba32-2.bmp", "q/rgba32abf.bmp", "q/rgba32h56.bmp"},
  };
  for (const auto& group : groups) {
    const DecodedImage first =
        ConvertLayout(DecodeFile(DecodeBmp, test::Corpora() / "bmpsuite" / group[0]), Layout::A8R8G8B8);
    for (size_t i = 1; i < group.size(); ++i) {
      SCOPED_TRACE(group[i]);
      DecodedImage im;
      ASSERT_NO_THROW(im = DecodeFile(DecodeBmp, test::Corpora() / "bmpsuite" / group[i]));
      EXPECT_TRUE(ConvertLayout(im, Layout::A8R8G8B8).pixels == first.pixels);
    }
  }
}

// Bad files: those whose damage leaves the picture intact load (a wrong file size, density or image
// byte count, a palette count beyond the palette's room, indices past the palette, RLE runs past the row
// end that are clipped, an absent blue channel); the rest fail.
TEST_F(OwnDecoders, BmpSuiteBadFiles) {
  const struct {
    const char* name;
    bool loads;
  } cases[] = {
      {"badbitcount.bmp", false}, {"badbitssize.bmp", true},   {"baddens1.bmp", true},
      {"baddens2.bmp", true},     {"badfilesize.bmp", true},   {"badheadersize.bmp", false},
      {"badpalettesize.bmp", true}, {"badplanes.bmp", false},  {"badrle.bmp", true},
      {"badrle4.bmp", true},      {"badrle4bis.bmp", true},    {"badrle4ter.bmp", true},
      {"badrlebis.bmp", true},    {"badrleter.bmp", true},     {"badwidth.bmp", false},
      {"pal8badindex.bmp", true}, {"reallybig.bmp", false},    {"rgb16-880.bmp", true},
      {"rletopdown.bmp", false},  {"shortfile.bmp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadsOrFailsCleanly(DecodeBmp, test::Corpora() / "bmpsuite/b" / c.name), c.loads);
  }
}

std::vector<uint8_t> Bmp8(int w, int h, uint32_t compression, const std::vector<uint8_t>& data) {
  // Sized once and filled in place: GCC 12 at -O3 misreads an insert at the end of a fresh vector as a
  // copy out of bounds.
  constexpr size_t kHeader = 14 + 40 + 4 * 4;
  std::vector<uint8_t> b(kHeader + data.size(), 0);
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
  b[0] = 'B', b[1] = 'M';
  put32(10, uint32_t(kHeader));
  put32(14, 40), put32(18, uint32_t(w)), put32(22, uint32_t(h));
  b[26] = 1, b[28] = 8;
  put32(30, compression), put32(46, 4);
  for (int i = 1; i < 4; ++i) b[54 + 4 * i + (i - 1)] = 255;  // 0 black, 1 blue, 2 green, 3 red
  std::copy(data.begin(), data.end(), b.begin() + kHeader);
  return b;
}

TEST(OwnBmp, Rle8RunsAbsoluteRunsDeltasAndEarlyEnds) {
  // Rows are stored from the bottom. Bottom row: a run of 2 x index 1, an absolute run 2 3 1 (padded),
  // then a run of 4 x index 2 clipped at the row end. Middle row: delta (1, 1) moves into the top row.
  // Top row (from x = 1): one 3, then the end of the bitmap. Everything skipped is index 0.
  const std::vector<uint8_t> rle = {2, 1, 0, 3, 2, 3, 1, 0, 4, 2, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1};
  const DecodedImage im = DecodeBytes(DecodeBmp, Bmp8(6, 3, 1, rle));
  ASSERT_EQ(im.layout, Layout::Index8);
  const std::vector<uint8_t> expected = {0, 3, 0, 0, 0, 0,   // top row
                                         0, 0, 0, 0, 0, 0,   // middle row, skipped by the delta
                                         1, 1, 2, 3, 1, 2};  // bottom row, the last run clipped
  EXPECT_EQ(im.pixels, expected);
  EXPECT_EQ(im.palette[3], (PaletteEntryA{255, 0, 0, 255}));

  // A stream that stops before the last row is damaged.
  EXPECT_THROW(DecodeBytes(DecodeBmp, Bmp8(6, 3, 1, {2, 1, 0, 0})), ImageError);
}

TEST(OwnBmp, AnAlphaChannelThatIsZeroEverywhereMeansOpaque) {
  std::vector<uint8_t> b(14 + 124, 0);
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
  b[0] = 'B', b[1] = 'M';
  put32(10, 14 + 124), put32(14, 124), put32(18, 2), put32(22, 1);
  b[26] = 1, b[28] = 32;
  put32(30, 3);
  put32(54, 0xFF0000), put32(58, 0xFF00), put32(62, 0xFF), put32(66, 0xFF000000);
  const std::vector<uint8_t> pixels = {10, 20, 30, 0, 40, 50, 60, 0};
  b.insert(b.end(), pixels.begin(), pixels.end());
  EXPECT_EQ(DecodeBytes(DecodeBmp, b).layout, Layout::X8R8G8B8);
  b[14 + 124 + 7] = 1;  // one pixel barely visible: the alpha is real
  EXPECT_EQ(DecodeBytes(DecodeBmp, b).layout, Layout::A8R8G8B8);
}

// ---------------------------------------------------------------------------------------------- TGA

TEST_F(OwnDecoders, TgaFilesMatchPillow) {
  const char* common[] = {"1x1_l_bl_raw", "1x1_l_tl_rle", "200x32_l_bl_rle", "200x32_la_bl_raw",
                          "200x32_la_tl_rle", "200x32_p_bl_raw", "200x32_p_tl_rle", "200x32_rgb_bl_rle",
                          "200x32_rgb_tl_raw", "200x32_rgba_bl_raw", "200x32_rgba_tl_rle"};
  std::vector<Case> cases = {
      {"pillow-test-images/Tests/images/200x32_p_bl_raw_origin.tga", Oracle::Pillow, 0},
      {"pillow-test-images/Tests/images/cross_scan_line.tga", Oracle::Pillow, 0},  // a run across rows
      {"pillow-test-images/Tests/images/la.tga", Oracle::Pillow, 0, true},
      {"pillow-test-images/Tests/images/p_16.tga", Oracle::Pillow, 0},            // 16-bit colour map
      {"pillow-test-images/Tests/images/rgb32rle_bottom_right.tga", Oracle::Pillow, 0, true},
      {"pillow-test-images/Tests/images/rgb32rle_top_right.tga", Oracle::Pillow, 0, true},
      {"pillow-test-images/Tests/images/rgba16.tga", Oracle::ImageMagick, 1, true},
      {"pillow-test-images/Tests/images/tga_id_field.tga", Oracle::Pillow, 0},
      {"sdl2-image-tests/sample.tga", Oracle::Pillow, 0},
      {"imagemagick-perlmagick/PerlMagick/t/input.tga", Oracle::Pillow, 0},
  };
  for (const char* n : common)
    cases.push_back({std::string("pillow-test-images/Tests/images/tga/common/") + n + ".tga", Oracle::Pillow, 0, true});
  ExpectAllMatch(DecodeTga, cases);

  for (const char* bad : {"cross_scan_line_truncated.tga", "p_8.tga"})
    EXPECT_FALSE(LoadsOrFailsCleanly(DecodeTga, test::Corpora() / "pillow-test-images/Tests/images" / bad)) << bad;
}

TEST(OwnTga, HeaderChoices) {
  // 2 x 1 true colour, 16 bits: the alpha bits of the descriptor decide between X1R5G5B5 and A1R5G5B5.
  std::vector<uint8_t> tga(18, 0);
  tga[2] = 2, tga[12] = 2, tga[14] = 1, tga[16] = 16;
  const std::vector<uint8_t> pixels = {0x1F, 0x80, 0xE0, 0x03};  // blue with the top bit, then green
  tga.insert(tga.end(), pixels.begin(), pixels.end());
  EXPECT_EQ(DecodeBytes(DecodeTga, tga).layout, Layout::X1R5G5B5);
  tga[17] = 1;
  EXPECT_EQ(DecodeBytes(DecodeTga, tga).layout, Layout::A1R5G5B5);

  // 16-bit grey with alpha, every alpha zero: plain grey.
  std::vector<uint8_t> la(18, 0);
  la[2] = 3, la[12] = 2, la[14] = 1, la[16] = 16, la[17] = 8;
  for (uint8_t v : {40, 0, 50, 0}) la.push_back(v);
  DecodedImage grey = DecodeBytes(DecodeTga, la);
  EXPECT_EQ(grey.layout, Layout::Gray8);
  EXPECT_EQ(grey.pixels, (std::vector<uint8_t>{40, 50}));

  std::vector<uint8_t> empty = tga;
  empty[2] = 0;  // type 0: no image data
  EXPECT_THROW(DecodeBytes(DecodeTga, empty), ImageError);
  tga.pop_back();
  EXPECT_THROW(DecodeBytes(DecodeTga, tga), ImageError);
}

// ---------------------------------------------------------------------------------------------- PCX

TEST_F(OwnDecoders, PcxFilesMatchAnOracle) {
  const std::vector<Case> cases = {
      {"pillow-test-images/Tests/images/odd_stride.pcx", Oracle::Pillow, 0},
      {"pillow-test-images/Tests/images/pil184.pcx", Oracle::Pillow, 0},        // 1 bit
      {"pillow-test-images/Tests/images/p_4_planes.pcx", Oracle::ImageMagick, 0},  // 1 bit, 4 planes
      {"sdl2-image-tests/sample.pcx", Oracle::Pillow, 0},
      {"imagemagick-perlmagick/PerlMagick/t/input.pcx", Oracle::ImageMagick, 0},
  };
  ExpectAllMatch(DecodePcx, cases);
  for (const char* bad : {"01r_00.pcx", "ossfuzz-4836216264589312.pcx"})
    EXPECT_FALSE(LoadsOrFailsCleanly(DecodePcx, test::Corpora() / "pillow-test-images/Tests/images" / bad)) << bad;
}

std::vector<uint8_t> PcxHeader(int w, int h, int bits, int planes, int bpl, int encoding) {
  std::vector<uint8_t> b(128, 0);
  b[0] = 10, b[1] = 5, b[2] = uint8_t(encoding), b[3] = uint8_t(bits);
  b[8] = uint8_t(w - 1), b[10] = uint8_t(h - 1);
  b[65] = uint8_t(planes), b[66] = uint8_t(bpl), b[68] = 1;
  return b;
}

TEST(OwnPcx, RunsCrossLinesAndPlanesCombine) {
  // 3 x 2 grey (8 bits, no palette at the end): one run of 4 covers line 0 and the start of line 1.
  std::vector<uint8_t> grey = PcxHeader(3, 2, 8, 1, 4, 1);
  for (uint8_t v : {0xC4, 7, 8, 9, 10, 11}) grey.push_back(v);
  DecodedImage im = DecodeBytes(DecodePcx, grey);
  EXPECT_EQ(im.layout, Layout::Gray8);
  EXPECT_EQ(im.pixels, (std::vector<uint8_t>{7, 7, 7, 8, 9, 10}));

  // 2 x 1 with four 8-bit planes: red, green, blue, alpha lines.
  std::vector<uint8_t> rgba = PcxHeader(2, 1, 8, 4, 2, 0);
  for (uint8_t v : {1, 2, 3, 4, 5, 6, 0, 255}) rgba.push_back(v);
  im = DecodeBytes(DecodePcx, rgba);
  EXPECT_EQ(im.layout, Layout::A8R8G8B8);
  EXPECT_EQ(im.pixels, (std::vector<uint8_t>{5, 3, 1, 0, 6, 4, 2, 255}));

  // Bytes per line too small for the width.
  EXPECT_THROW(DecodeBytes(DecodePcx, PcxHeader(20, 1, 8, 1, 4, 0)), ImageError);
}

// --------------------------------------------------------------------------------------------- netpbm

TEST_F(OwnDecoders, NetpbmFilesMatchAnOracle) {
  const std::vector<Case> cases = {
      {"pillow-test-images/Tests/images/hopper.ppm", Oracle::Pillow, 0},
      {"pillow-test-images/Tests/images/hopper_1bit_plain.pbm", Oracle::Pillow, 0},
      {"pillow-test-images/Tests/images/hopper_8bit_plain.pgm", Oracle::Pillow, 0},
      {"pillow-test-images/Tests/images/hopper_16bit_plain.pgm", Oracle::ImageMagick, 1},
      {"pillow-test-images/Tests/images/16_bit_binary.pgm", Oracle::ImageMagick, 1},
      {"pillow-test-images/Tests/images/hopper.pfm", Oracle::ImageMagick, 0},
      {"pillow-test-images/Tests/images/hopper_be.pfm", Oracle::ImageMagick, 0},
      {"imagemagick-perlmagick/PerlMagick/t/input_p1.pbm", Oracle::ImageMagick, 0},
      {"imagemagick-perlmagick/PerlMagick/t/input_p3.ppm", Oracle::ImageMagick, 0},
      {"imagemagick-perlmagick/PerlMagick/t/input_p4.pbm", Oracle::ImageMagick, 0},
      {"libtiff-test-images/test/images/rgb-3c-16b.ppm", Oracle::ImageMagick, 1},
      {"sdl2-image-tests/sample.pnm", Oracle::Pillow, 0},
  };
  ExpectAllMatch(DecodePnm, cases);
  EXPECT_FALSE(LoadsOrFailsCleanly(DecodePnm, test::Corpora() / "pillow-test-images/Tests/images/negative_size.ppm"));
}

// The PAM files were made from PngSuite images, which are their reference.
TEST_F(OwnDecoders, PamFilesMatchTheirPngSources) {
  const std::vector<std::string> names = {"basn0g01", "basn0g08", "basn2c08-noalpha", "basn2c16", "basn3p08",
                                          "basn4a08", "basn4a16", "basn6a08",         "basn6a16"};
  std::vector<fs::path> pngs;
  for (const std::string& n : names) pngs.push_back(test::Corpora() / "pngsuite/png" / (n.substr(0, 8) + ".png"));
  const std::vector<test::Raster> refs = References(Oracle::Pillow, pngs);
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const DecodedImage im = DecodeFile(DecodePnm, test::Corpora() / "netpbm-generated-pam" / (names[i] + ".pam"));
    EXPECT_LE(MaxDifference(im, refs[i], true), 1);
  }
  // Pillow clips 16-bit grey instead of scaling it, and ImageMagick applies the PNG's gamma to it.
  ExpectAllMatch(DecodePnm, {{"netpbm-generated-pam/basn0g16.pam", Oracle::ImageMagick, 1, true}});
}

TEST(OwnPnm, SmallFilesDecodeExactly) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view text;  // may hold NUL bytes
    Layout layout;
    std::vector<uint8_t> pixels;
  } cases[] = {
      // A set bit is black: index 0 of the black-and-white palette.
      {"P1\n# comment\n3 1\n101"sv, Layout::Index8, {0, 1, 0}},
      {"P4 3 1\n\xA0"sv, Layout::Index8, {0, 1, 0}},
      // maxval 100 scales to 0..255; values above maxval are clamped.
      {"P2\n3 1 100\n0 50 120"sv, Layout::Gray8, {0, 128, 255}},
      {"P5 2 1 300\n\x00\x96\x01\x2C"sv, Layout::Gray16, {0x00, 0x80, 0xFF, 0xFF}},
      {"P3 1 1 15 15 0 5"sv, Layout::R8G8B8, {85, 0, 255}},
      // PAM black and white: 1 is white.
      {"P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n\x01\x00"sv, Layout::Gray8, {255, 0}},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n\x01\x02\x03\x04"sv, Layout::A8R8G8B8,
       {3, 2, 1, 4}},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 65535\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n\x12\x34\xAB\xCD"sv,
       Layout::A16Gray16, {0x34, 0x12, 0xCD, 0xAB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.substr(0, 20)));
    const DecodedImage im = DecodeBytes(DecodePnm, {c.text.begin(), c.text.end()});
    EXPECT_EQ(im.layout, c.layout);
    EXPECT_EQ(im.pixels, c.pixels);
  }
}

TEST(OwnPnm, FloatMapsAreStoredBottomUpInTheScalesByteOrder) {
  // Grey, big-endian (positive scale), 1 x 2: the file's first row is the bottom one.
  std::vector<uint8_t> be = Text("Pf\n1 2\n1.0\n");
  for (uint8_t v : {0x3F, 0x80, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00}) be.push_back(v);
  DecodedImage im = DecodeBytes(DecodePnm, be);
  ASSERT_EQ(im.layout, Layout::R32F);
  float top, bottom;
  std::memcpy(&top, im.Row(0), 4);
  std::memcpy(&bottom, im.Row(1), 4);
  EXPECT_EQ(top, 0.5f);
  EXPECT_EQ(bottom, 1.0f);

  std::vector<uint8_t> le = Text("PF\n1 1\n-1\n");
  const float rgb[3] = {0.25f, 0.5f, 1.0f};
  le.insert(le.end(), reinterpret_cast<const uint8_t*>(rgb), reinterpret_cast<const uint8_t*>(rgb) + 12);
  im = DecodeBytes(DecodePnm, le);
  ASSERT_EQ(im.layout, Layout::B32G32R32F);
  EXPECT_EQ(0, std::memcmp(im.pixels.data(), rgb, 12));
}

TEST(OwnPnm, DamagedHeadersAndDataFail) {
  for (const char* text : {"P6\n2 1\n255\n\x01\x02", "P5 1 1 0\n\x00", "P2 1 1 70000 1", "P3\n-1 1 255\n",
                           "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x01\x01\x01",
                           "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n\x01\x01\x01\x01",
                           "P5 99999999999 1 255\n", "PF\n1 1\n-1\n\x00\x00"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(DecodeBytes(DecodePnm, Text(text)), ImageError);
  }
}

// ----------------------------------------------------------------------------------------------- XPM

TEST_F(OwnDecoders, XpmFilesMatchImageMagick) {
  const std::vector<Case> cases = {
      {"pillow-test-images/Tests/images/hopper.xpm", Oracle::ImageMagick, 0},
      {"pillow-test-images/Tests/images/hopper_bpp2.xpm", Oracle::ImageMagick, 0},
      {"pillow-test-images/Tests/images/hopper_rgb.xpm", Oracle::ImageMagick, 0},  // 11043 colours, 3 chars
      {"sdl2-image-tests/sample.xpm", Oracle::ImageMagick, 0},
      {"imagemagick-perlmagick/PerlMagick/t/input.xpm", Oracle::ImageMagick, 0},
  };
  ExpectAllMatch(DecodeXpm, cases);
}

TEST(OwnXpm, ColourKeysNamesAndTransparency) {
  const std::string xpm =
      "/* XPM */\nstatic char *x[] = {\n/* w h n cpp */\n\"4 2 4 2\",\n"
      "\"a. c light grey\",\n"
      "\"b. m white g #000 c Dark Slate Gray\",\n"  // c wins over the grey and mono keys
      "\"c. s mask c None\",\n"
      "\"d. g #FFFF80800000\",\n"                   // only a grey key: it is used
      "\"a.b.c.d.\",\n\"d.c.b.a.\"\n};\n";
  const DecodedImage im = DecodeBytes(DecodeXpm, Text(xpm));
  ASSERT_EQ(im.layout, Layout::Index8);
  EXPECT_EQ(im.pixels, (std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0}));
  EXPECT_EQ(im.palette[0], (PaletteEntryA{211, 211, 211, 255}));
  EXPECT_EQ(im.palette[1], (PaletteEntryA{47, 79, 79, 255}));
  EXPECT_EQ(im.palette[2].a, 0);
  EXPECT_EQ(im.palette[3], (PaletteEntryA{255, 128, 0, 255}));

  for (const char* bad : {"c. c no such colour", "c. c #12345"}) {
    std::string broken = xpm;
    broken.replace(broken.find("c. s mask c None"), std::strlen("c. s mask c None"), bad);
    EXPECT_THROW(DecodeBytes(DecodeXpm, Text(broken)), ImageError) << bad;
  }
  std::string undefined = xpm;
  undefined.replace(undefined.find("\"a.b.c.d.\""), 10, "\"a.b.zzd.\"");
  EXPECT_THROW(DecodeBytes(DecodeXpm, Text(undefined)), ImageError);
}

TEST(OwnXpm, MoreThan256ColoursGiveTrueColourWithAlphaWhereNoneOccurs) {
  std::string xpm = "/* XPM */\nstatic char *x[] = {\n\"300 1 300 2\",\n";
  std::string row;
  for (int i = 0; i < 300; ++i) {
    const std::string key = {char('A' + i / 26), char('a' + i % 26)};
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%02X0000", i % 256);
    xpm += "\"" + key + " c " + (i == 299 ? "None" : colour) + "\",\n";
    row += key;
  }
  xpm += "\"" + row + "\"};\n";
  const DecodedImage im = DecodeBytes(DecodeXpm, Text(xpm));
  ASSERT_EQ(im.layout, Layout::A8R8G8B8);
  EXPECT_EQ(im.pixels[4 * 5 + 2], 5);    // red of pixel 5
  EXPECT_EQ(im.pixels[4 * 5 + 3], 255);
  EXPECT_EQ(im.pixels[4 * 299 + 3], 0);  // None
}

}  // namespace
}  // namespace ravlo
