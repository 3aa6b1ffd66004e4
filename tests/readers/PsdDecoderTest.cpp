// The PSD decoder: the corpora against independent decoders, and the colour modes they lack from files
// built here.
#include <gtest/gtest.h>

#include <filesystem>

#include "OwnReaderFixtures.h"
#include "platform/Error.h"
#include "readers/Decoders.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::own_readers::ByteBuilder;
using test::own_readers::CorpusCase;
using test::own_readers::Decode;
using test::own_readers::Oracle;

// Relative to the corpora; tests that open a file themselves put test::Corpora() in front.
const fs::path kPillow = fs::path("pillow-test-images") / "Tests" / "images";

TEST(Psd, CorpusFilesMatchAnIndependentDecoder) {
  // All tolerances are 0: these are 8-bit images whose samples need no widening, so a match has to
  // be exact.
  test::own_readers::ExpectCorpusMatchesOracles(DecodePsd, {
      // Merged images: RLE and raw, three channels, four with merged transparency.
      {kPillow / "hopper.psd", Oracle::Pillow, false, 0},
      {kPillow / "hopper_merged.psd", Oracle::Pillow, false, 0},
      {kPillow / "five_channels.psd", Oracle::Pillow, false, 0},
      {kPillow / "rgba.psd", Oracle::ImageMagick, true, 0},
      {kPillow / "negative_layer_count.psd", Oracle::Pillow, true, 0},
      {fs::path("imagemagick-perlmagick") / "PerlMagick" / "t" / "input.psd", Oracle::ImageMagick, false, 0},
  });
}

TEST(Psd, KeepsItsNaturalLayouts) {
  const struct { fs::path file; Layout layout; } cases[] = {
      {kPillow / "hopper.psd", Layout::R8G8B8},     {kPillow / "rgba.psd", Layout::A8R8G8B8},
  };
  // Looks at the layout before any conversion: four-channel rgba.psd must keep its alpha in
  // A8R8G8B8, while hopper.psd stays at three bytes per pixel.
  for (const auto& c : cases) EXPECT_EQ(Decode(DecodePsd, test::Corpora() / c.file).layout, c.layout) << c.file;
}

TEST(Psd, DamagedCorpusFilesFailCleanly) {
  const fs::path refused[] = {
      kPillow / "combined_larger_than_size.psd",
      kPillow / "timeout-1ee28a249896e05b83840ae8140622de8e648ba9.psd",
      kPillow / "timeout-c8efc3fded6426986ba867a399791bae544f59bc.psd",
  };
  // Only ImageError counts as a refusal; another exception type, or a decoded picture, fails the
  // check.
  for (const fs::path& f : refused) EXPECT_THROW(Decode(DecodePsd, test::Corpora() / f), ImageError) << f;
}

// Every PSD file of the corpora either decodes or fails with ImageError.
TEST(Psd, EveryCorpusFileDecodesOrFailsCleanly) {
  // The decoded image is dropped on purpose, since this check is about how decoding ends and not
  // about pixels.
  test::own_readers::ExpectEveryCorpusFileDecodesOrFailsCleanly(".psd", [](const std::vector<uint8_t>& b) { (void)DecodePsd(b); });
}

// ---------------------------------------------------------------------------------------------------
// PSD colour modes that the corpora lack, from files built here.

struct PsdSpec {
  // Filled by position in the cases, so the order matters: {1, 9, 1, 1, 0} is one channel, 9
  // pixels wide, 1 high, 1 bit deep, in bitmap mode.
  unsigned channels, width, height, depth, mode;
  // The RLE branch of BuildPsd slices these by row without a length check, so a plane must hold at
  // least height rows.
  std::vector<std::vector<uint8_t>> planes = {};  // raw rows of each channel
  std::vector<uint8_t> colour_data = {};
  int layer_count = 0;                       // written when not 0 (negative: merged transparency)
  bool rle = false;
};

// Turns a PsdSpec into file bytes without checking them, so the tests can also describe files that
// the decoder must refuse. The merged image is the last section, which lets a test change its
// bytes by counting back from the end.
std::vector<uint8_t> BuildPsd(const PsdSpec& s) {
  ByteBuilder b;
  b.Str("8BPS").Be16(1).Fill(6, 0).Be16(s.channels).Be32(s.height).Be32(s.width).Be16(s.depth).Be16(s.mode);
  b.Be32(static_cast<uint32_t>(s.colour_data.size())).Raw(s.colour_data);
  b.Be32(0);  // no image resources
  // Eight bytes follow the first length: a 4-byte length, the 2-byte layer count and 2 zero bytes.
  // A count of -1 is stored as 0xFFFF, which marks the first extra channel as merged transparency.
  if (s.layer_count) b.Be32(8).Be32(2).Be16(static_cast<uint16_t>(s.layer_count)).Be16(0);
  else b.Be32(0);
  // Rows are rounded up to whole bytes, so 9 pixels of 1 bit take 2 bytes and one 16-bit sample
  // takes 2.
  const size_t row = (s.width * s.depth + 7) / 8;
  if (!s.rle) {
    b.Be16(0);
    for (const auto& p : s.planes) b.Raw(p);
    return b.b;
  }
  // Each row as literal runs of at most 128 bytes.
  std::vector<std::vector<uint8_t>> packed;
  for (const auto& p : s.planes)
    for (size_t y = 0; y < s.height; ++y) {
      std::vector<uint8_t> r;
      for (size_t x = 0; x < row; x += 128) {
        // The last run takes what is left: 300 bytes split into 128, 128 and 44, each behind a
        // byte holding its length less one.
        const size_t n = std::min<size_t>(128, row - x);
        r.push_back(static_cast<uint8_t>(n - 1));
        r.insert(r.end(), p.begin() + y * row + x, p.begin() + y * row + x + n);
      }
      packed.push_back(r);
    }
  b.Be16(1);
  // Row lengths for all channels go ahead of the data, so a reader can find a row without
  // unpacking those before it.
  for (const auto& r : packed) b.Be16(static_cast<unsigned>(r.size()));
  for (const auto& r : packed) b.Raw(r);
  return b.b;
}

// Pixels as 0xRRGGBBAA, row by row.
std::vector<uint32_t> Rgba(const DecodedImage& im) {
  const DecodedImage c = ConvertLayout(im, Layout::A8R8G8B8);
  std::vector<uint32_t> out;
  // Stored order is blue, green, red, alpha, so bytes 3, 2, 1, 4 become the number 0x01020304.
  for (size_t i = 0; i < c.pixels.size(); i += 4)
    out.push_back(uint32_t(c.pixels[i + 2]) << 24 | c.pixels[i + 1] << 16 | c.pixels[i] << 8 | c.pixels[i + 3]);
  return out;
}

TEST(Psd, ColourModesBuiltHere) {
  std::vector<uint8_t> palette(768, 0);
  // Reds, greens and blues are three blocks of 256, so these offsets together set entry 5 to
  // 0x123456.
  palette[0 + 5] = 0x12, palette[256 + 5] = 0x34, palette[512 + 5] = 0x56;
  const struct {
    const char* what;
    PsdSpec spec;
    Layout layout;
    std::vector<uint32_t> want;
  } cases[] = {
      {"bitmap: a set bit is black, across a byte boundary",
       {1, 9, 1, 1, 0, {{0xA0, 0x80}}}, Layout::Index8,
       {0x000000FF, 0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000FF}},
      {"greyscale 8 bits", {1, 2, 1, 8, 1, {{0x00, 0x80}}}, Layout::Gray8, {0x000000FF, 0x808080FF}},
      {"greyscale 16 bits, big-endian samples", {1, 2, 1, 16, 1, {{0x00, 0x00, 0xFF, 0xFF}}}, Layout::Gray16,
       {0x000000FF, 0xFFFFFFFF}},
      {"duotone as its grey channel", {1, 1, 1, 8, 8, {{0x40}}}, Layout::Gray8, {0x404040FF}},
      {"indexed with the colour-mode palette", {1, 2, 1, 8, 2, {{5, 0}}, palette}, Layout::Index8,
       {0x123456FF, 0x000000FF}},
      {"CMYK: stored inverted, converted naively",
       {4, 2, 1, 8, 4, {{0, 255}, {255, 255}, {255, 255}, {255, 128}}}, Layout::R8G8B8,
       {0x00FFFFFF, 0x808080FF}},
      {"RGB 16 bits", {3, 1, 1, 16, 3, {{0xFF, 0xFF}, {0x80, 0x00}, {0x00, 0x00}}}, Layout::B16G16R16,
       {0xFF8000FF}},
      {"an extra channel without merged transparency is a selection, not alpha",
       {4, 1, 1, 8, 3, {{1}, {2}, {3}, {0}}, {}, 1}, Layout::R8G8B8, {0x010203FF}},
      {"a negative layer count makes the extra channel alpha",
       {4, 1, 1, 8, 3, {{1}, {2}, {3}, {0x40}}, {}, -1}, Layout::A8R8G8B8, {0x01020340}},
      {"PackBits rows longer than one literal run",
       {1, 300, 1, 8, 1, {std::vector<uint8_t>(300, 7)}, {}, 0, true}, Layout::Gray8,
       std::vector<uint32_t>(300, 0x070707FF)},
  };
  for (const auto& c : cases) {
    // Kept in a named local so that the bytes stay alive while the decoder reads them.
    const std::vector<uint8_t> file = BuildPsd(c.spec);
    const DecodedImage im = DecodePsd(file);
    EXPECT_EQ(im.layout, c.layout) << c.what;
    // Runs after the layout check, because Rgba converts to A8R8G8B8 and a wrong natural layout
    // could still give the right colours.
    EXPECT_EQ(Rgba(im), c.want) << c.what;
  }
}

TEST(Psd, RefusesWhatItCannotShow) {
  const std::vector<uint8_t> one = {0};
  // Three cases alter a finished file. Setting size - 2 to 2 changes the low byte of the
  // compression code from raw to zip; pop_back leaves 15 of 16 samples; and size - 3 is the run
  // header of the packed row, where 2 announces three bytes although the row has two.
  const struct { const char* what; std::vector<uint8_t> file; } cases[] = {
      {"Lab", BuildPsd({3, 1, 1, 8, 9, {one, one, one}})},
      {"32-bit float CMYK", BuildPsd({4, 1, 1, 32, 4, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}})},
      {"zip compression", [] { auto f = BuildPsd({1, 1, 1, 8, 1, {{0}}}); f[f.size() - 2] = 2; return f; }()},
      {"zero width", BuildPsd({1, 0, 1, 8, 1, {{}}})},
      {"a truncated plane", [] { auto f = BuildPsd({1, 4, 4, 8, 1, {std::vector<uint8_t>(16, 1)}}); f.pop_back(); return f; }()},
      {"a packed row that overruns its row",
       [] { auto f = BuildPsd({1, 2, 1, 8, 1, {{1, 2}}, {}, 0, true}); f[f.size() - 3] = 2; return f; }()},
      {"an indexed image without a palette", BuildPsd({1, 1, 1, 8, 2, {one}})},
  };
  for (const auto& c : cases) EXPECT_THROW(DecodePsd(c.file), ImageError) << c.what;
}

}  // namespace
}  // namespace ravlo
