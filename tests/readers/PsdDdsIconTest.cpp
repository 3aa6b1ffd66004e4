/*
 * Tests the PSD, DDS and icon decoders from two sides: corpus files are compared with the output
 * of Pillow or ImageMagick, and small files built in memory cover cases where the right pixels can
 * be worked out by hand. BuildPsd and BuildIcon turn a short description into file bytes, which go
 * straight to the decoder or, in one icon test, through a file on disk and TBatch. Decoded PSD and
 * DDS images are mostly brought to A8R8G8B8 before colours are compared, while icons are read
 * pixel by pixel from a TBitmap. Damaged or unsupported input has to end in ImageError, and
 * another exception type fails the test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "OwnReaderFixtures.h"
#include "pipeline/Batch.h"
#include "platform/Error.h"
#include "readers/BptcBlocks.h"
#include "readers/Decoders.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::own_readers::ByteBuilder;
using test::own_readers::MaxDifference;

// Both roots are relative; the tests put test::Corpora() in front when they open a file.
const fs::path kPillow = fs::path("pillow-test-images") / "Tests" / "images";
const fs::path kQt = fs::path("qtimageformats-images") / "tests" / "shared" / "images" / "dds";

// The file's bytes live in a local that dies on return, so the image a decoder returns must not
// point into its input.
DecodedImage Decode(DecodedImage (*decoder)(Bytes), const fs::path& file) {
  const std::vector<uint8_t> bytes = test::ReadFile(file);
  return decoder(bytes);
}

// ---------------------------------------------------------------------------------------------------
// Corpus files against an independent decoder.

enum class Oracle { Pillow, ImageMagick };
// The tables fill this by position, so a change in field order changes what each row means.
struct CorpusCase {
  fs::path file;
  Oracle oracle;
  bool alpha;     // compare alpha too
  int tolerance;  // largest allowed difference of one channel
};

TEST(PsdDds, CorpusFilesMatchAnIndependentDecoder) {
  const CorpusCase cases[] = {
      // PSD merged images: RLE and raw, three channels, four with merged transparency.
      {kPillow / "hopper.psd", Oracle::Pillow, false, 0},
      {kPillow / "hopper_merged.psd", Oracle::Pillow, false, 0},
      {kPillow / "five_channels.psd", Oracle::Pillow, false, 0},
      {kPillow / "rgba.psd", Oracle::ImageMagick, true, 0},
      {kPillow / "negative_layer_count.psd", Oracle::Pillow, true, 0},
      {fs::path("imagemagick-perlmagick") / "PerlMagick" / "t" / "input.psd", Oracle::ImageMagick, false, 0},
      // DDS: plain surfaces by their masks.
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
      // DDS: block compression, odd sizes, the extended header.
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
  };
  // Splitting the files by oracle lets one call decode each whole list. The results carry no names
  // here: they are matched by position alone.
  std::vector<fs::path> pillow, magick;
  for (const CorpusCase& c : cases) (c.oracle == Oracle::Pillow ? pillow : magick).push_back(test::Corpora() / c.file);
  const std::vector<test::Raster> by_pillow = test::own_readers::DecodeAllWithPillow(pillow);
  const std::vector<test::Raster> by_magick = test::own_readers::DecodeAllWithImageMagick(magick);
  // One cursor per oracle. This loop must walk the cases in the order in which the lists were
  // filled, or a file would be held against another file's picture.
  size_t next_pillow = 0, next_magick = 0;
  for (const CorpusCase& c : cases) {
    const bool use_pillow = c.oracle == Oracle::Pillow;
    const test::Raster& rgba = use_pillow ? by_pillow[next_pillow++] : by_magick[next_magick++];
    const fs::path file = test::Corpora() / c.file;
    const DecodedImage ours = Decode(c.file.extension() == ".psd" ? DecodePsd : DecodeDds, file);
    const int diff = MaxDifference(ours, c.alpha ? rgba : test::own_readers::WithoutAlpha(rgba));
    // A negative difference stands for pictures that can't be compared, so the message gives our
    // size. Without this check a negative value would pass the upper limit below.
    EXPECT_GE(diff, 0) << c.file << ": size " << ours.width << " x " << ours.height;
    // Tolerance 1 is given to the formats with 5-bit channels, where two fair ways to widen a
    // value can disagree: 3 becomes 24 by repeating its bits but 25 by rounding 3 * 255 / 31. Four
    // bits widen exactly, by a factor of 17, so A4R4G4B4 stays at 0.
    EXPECT_LE(diff, c.tolerance) << c.file;
  }
}

// The Qt suite shows one picture in every DDS format; formats that no independent decoder here reads
// are held against its A8R8G8B8 file, within what their fewer bits can hold.
TEST(Dds, FormatsWithoutAnOracleShowTheSamePicture) {
  const DecodedImage ref = Decode(DecodeDds, test::Corpora() / kQt / "A8R8G8B8.dds");
  const DecodedImage ref_rgba = ConvertLayout(ref, Layout::A8R8G8B8);
  // The limits follow the step between neighbouring values: about 8.2 for 5 bits (255 / 31), 17
  // for 4 bits (255 / 15), and less than 1 for 10 bits.
  const struct { const char* name; int tolerance; } cases[] = {
      {"X8B8G8R8.dds", 0}, {"A16B16G16R16.dds", 0}, {"A32B32G32R32F.dds", 0}, {"X1R5G5B5.dds", 9},
      {"X4R4G4B4.dds", 20}, {"A2R10G10B10.dds", 1}, {"A2B10G10R10.dds", 1},
  };
  for (const auto& c : cases) {
    const DecodedImage im = ConvertLayout(Decode(DecodeDds, test::Corpora() / kQt / c.name), Layout::A8R8G8B8);
    // Both sizes are fatal checks because the loop below uses one index for both pixel arrays.
    ASSERT_EQ(im.width, ref.width) << c.name;
    ASSERT_EQ(im.height, ref.height) << c.name;
    int worst = 0;
    // Bytes run blue, green, red, alpha, so i % 4 == 3 is alpha and i - i % 4 + 3 finds the alpha
    // of the same pixel: for i = 9 that is byte 11. Alpha itself is left out, and so is colour
    // under zero alpha in the reference.
    for (size_t i = 0; i < im.pixels.size(); ++i)
      if (i % 4 != 3 && ref_rgba.pixels[i - i % 4 + 3] != 0)  // colour where the picture is not clear
        worst = std::max(worst, std::abs(im.pixels[i] - ref_rgba.pixels[i]));
    EXPECT_LE(worst, c.tolerance) << c.name;
  }
}

// Pins the layout a decoder picks before any conversion. Packed 16-bit surfaces keep their own bit
// layout, while the block-compressed files come out as A8R8G8B8, even ati1 with its single channel
// and bc6h with its half floats.
TEST(PsdDds, KeepTheirNaturalLayouts) {
  const struct { fs::path file; Layout layout; } cases[] = {
      {kPillow / "hopper.psd", Layout::R8G8B8},     {kPillow / "rgba.psd", Layout::A8R8G8B8},
      {kQt / "R5G6B5.dds", Layout::R5G6B5},         {kQt / "X1R5G5B5.dds", Layout::X1R5G5B5},
      {kQt / "A1R5G5B5.dds", Layout::A1R5G5B5},     {kQt / "X8R8G8B8.dds", Layout::X8R8G8B8},
      {kQt / "L16.dds", Layout::Gray16},            {kQt / "A8L8.dds", Layout::A8Gray8},
      {kQt / "DXT1.dds", Layout::A8R8G8B8},         {kPillow / "ati1.dds", Layout::A8R8G8B8},
      {kPillow / "ati2.dds", Layout::A8R8G8B8},     {kPillow / "bc6h.dds", Layout::A8R8G8B8},
      {kPillow / "DXGI_FORMAT_BC7_UNORM_SRGB.dds", Layout::A8R8G8B8},
  };
  for (const auto& c : cases) {
    const bool psd = c.file.extension() == ".psd";
    EXPECT_EQ(Decode(psd ? DecodePsd : DecodeDds, test::Corpora() / c.file).layout, c.layout) << c.file;
  }
}

TEST(PsdDds, UnsupportedAndDamagedCorpusFilesFailCleanly) {
  const fs::path refused[] = {
      kPillow / "bc5_snorm.dds", kPillow / "palette.dds", kPillow / "unimplemented_pfflags.dds", kPillow / "unimplemented_pixel_format.dds",
      kPillow / "unsupported_bitcount.dds", kPillow / "zero_mask_totals.dds", kQt / "YUY2.dds", kQt / "V8U8.dds",
      kQt / "A16B16G16R16F.dds", kPillow / "combined_larger_than_size.psd",
      kPillow / "timeout-1ee28a249896e05b83840ae8140622de8e648ba9.psd",
      kPillow / "timeout-c8efc3fded6426986ba867a399791bae544f59bc.psd",
      kPillow / "timeout-041dd17dfde800360a47a172269df127af138c6b.dds",
      kPillow / "timeout-c60a3d7314213624607bfb3e38d551a8b24a7435.dds",
  };
  // Reading and decoding both happen inside the check, and only ImageError satisfies it.
  for (const fs::path& f : refused) {
    const bool psd = f.extension() == ".psd";
    EXPECT_THROW(Decode(psd ? DecodePsd : DecodeDds, test::Corpora() / f), ImageError) << f;
  }
  // Block-compressed files cut inside the extended header or one byte short of their first surface.
  for (const char* name : {"DXGI_FORMAT_BC7_UNORM_SRGB.dds", "bc6h_sf.dds"}) {
    const std::vector<uint8_t> whole = test::ReadFile(test::Corpora() / kPillow / name);
    // Decoding the whole file first gives the size needed below and shows that a later failure
    // comes from the cut.
    const DecodedImage im = DecodeDds(whole);
    // The first surface starts at byte 148: 4 bytes of magic, 124 of header and 20 of extended
    // header. Blocks cover 4 x 4 pixels in 16 bytes and partial blocks count as whole, so a 10 x 6
    // picture would need 3 * 2 blocks and end at 148 + 96 = 244.
    const size_t surface = 148 + 16 * static_cast<size_t>((im.width + 3) / 4) * ((im.height + 3) / 4);
    // 140 bytes end 12 bytes into the extended header, which starts at byte 128; surface - 1 lacks
    // just the last byte of the last block.
    for (const size_t keep : {size_t{140}, surface - 1}) {
      try {
        (void)DecodeDds(Bytes(whole).first(keep));
        ADD_FAILURE() << name << " cut to " << keep << " loaded";
      } catch (const ImageError& e) {
        // The text is checked too, so that a cut file refused for some unrelated reason does not
        // pass.
        EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << name << ": " << e.what();
      }
    }
  }
}

// The reserved block modes decode to the formats' defined fill: transparent black for BC7, black for BC6H.
TEST(Dds, ReservedBlockModes) {
  uint8_t block[16];
  // None of these sixteen values is zero, so a decoder that wrongly went on to read colours from
  // the block would be likely to show it.
  for (int i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(0x5A + 37 * i);
  // BC7 marks its mode by the lowest set bit of the first byte. With no bit set there is no mode,
  // which is the reserved case.
  block[0] = 0;
  uint8_t rgba[16][4];
  DecodeBc7Block(block, rgba);
  for (const auto& px : rgba) EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0);
  for (const uint8_t mode : {19, 23, 27, 31}) {
    // BC6H modes of this kind sit in the low five bits. 0xE0 sets the three bits above and leaves
    // the mode alone: 0xE0 | 19 is 0xF3.
    block[0] = static_cast<uint8_t>(0xE0 | mode);
    for (const bool is_signed : {false, true}) {
      uint16_t rgb[16][3];
      DecodeBc6hBlock(block, is_signed, rgb);
      for (const auto& px : rgb) EXPECT_EQ(px[0] | px[1] | px[2], 0) << int(mode);
    }
  }
}

// Every PSD, DDS and icon file of the corpora either decodes or fails with ImageError.
TEST(PsdDdsIcon, EveryCorpusFileDecodesOrFailsCleanly) {
  // Counts the files tried, including the refused ones, so that a missing corpus fails at the end
  // and does not pass as an empty loop.
  int seen = 0;
  for (const auto& e : fs::recursive_directory_iterator(test::Corpora())) {
    const std::string ext = e.path().extension().string();
    // The comparison is case-sensitive: a file ending in ".PSD" is passed over.
    if (!e.is_regular_file() || (ext != ".psd" && ext != ".dds" && ext != ".ico")) continue;
    if (e.path().string().find("giflib") != std::string::npos) continue;  // giflib's .ico are text
    const std::vector<uint8_t> bytes = test::ReadFile(e.path());
    try {
      if (ext == ".psd") (void)DecodePsd(bytes);
      else if (ext == ".dds") (void)DecodeDds(bytes);
      else (void)DecodeIconOnWhite(bytes);
    } catch (const ImageError&) {
    }
    ++seen;
  }
  EXPECT_GT(seen, 0) << "no corpus files found under " << test::Corpora();
}

// ---------------------------------------------------------------------------------------------------
// PSD colour modes that the corpora lack, from files built here.

struct PsdSpec {
  // The cases fill these by position, width before height, although the file stores height first.
  // depth is bits per sample; the modes used below are 0 bitmap, 1 greyscale, 2 indexed, 3 RGB, 4
  // CMYK, 8 duotone and 9 Lab.
  unsigned channels, width, height, depth, mode;
  // One entry per channel, holding height rows of (width * depth + 7) / 8 bytes. BuildPsd does not
  // check the lengths, and its RLE branch slices by them, so a shorter plane would be read past
  // its end.
  std::vector<std::vector<uint8_t>> planes = {};  // raw rows of each channel
  std::vector<uint8_t> colour_data = {};
  int layer_count = 0;                       // written when not 0 (negative: merged transparency)
  bool rle = false;
};

// Writes the sections in file order: a 26-byte header, colour data, resources, layers, then the
// merged image. Values go in unchecked, which lets the refusal tests ask for a zero width or an
// indexed image without a palette.
std::vector<uint8_t> BuildPsd(const PsdSpec& s) {
  ByteBuilder b;
  b.Str("8BPS").Be16(1).Fill(6, 0).Be16(s.channels).Be32(s.height).Be32(s.width).Be16(s.depth).Be16(s.mode);
  b.Be32(static_cast<uint32_t>(s.colour_data.size())).Raw(s.colour_data);
  b.Be32(0);  // no image resources
  // The section length 8 covers what follows: a 4-byte layer-info length, the 2-byte count and 2
  // bytes of zero. The cast keeps the sign bits, so -1 is stored as 0xFFFF.
  if (s.layer_count) b.Be32(8).Be32(2).Be16(static_cast<uint16_t>(s.layer_count)).Be16(0);
  else b.Be32(0);
  // Rounds up to whole bytes: nine 1-bit pixels take (9 + 7) / 8 = 2 bytes.
  const size_t row = (s.width * s.depth + 7) / 8;
  if (!s.rle) {
    // Compression 0 means raw data, with the channels one after the other and not interleaved.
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
        const size_t n = std::min<size_t>(128, row - x);
        // A PackBits literal run starts with its length less one. A row of 300 bytes becomes runs
        // of 128, 128 and 44 with the headers 127, 127 and 43, so 303 bytes in all.
        r.push_back(static_cast<uint8_t>(n - 1));
        r.insert(r.end(), p.begin() + y * row + x, p.begin() + y * row + x + n);
      }
      packed.push_back(r);
    }
  b.Be16(1);
  // The table of packed row lengths for all channels comes before the first row, which is why the
  // rows are collected before anything is written.
  for (const auto& r : packed) b.Be16(static_cast<unsigned>(r.size()));
  for (const auto& r : packed) b.Raw(r);
  return b.b;
}

// Pixels as 0xRRGGBBAA, row by row.
std::vector<uint32_t> Rgba(const DecodedImage& im) {
  const DecodedImage c = ConvertLayout(im, Layout::A8R8G8B8);
  std::vector<uint32_t> out;
  // In memory A8R8G8B8 is blue, green, red, alpha, so red is at i + 2. Red is widened to uint32_t
  // first because shifting a promoted int by 24 could reach its sign bit.
  for (size_t i = 0; i < c.pixels.size(); i += 4)
    out.push_back(uint32_t(c.pixels[i + 2]) << 24 | c.pixels[i + 1] << 16 | c.pixels[i] << 8 | c.pixels[i + 3]);
  return out;
}

TEST(Psd, ColourModesBuiltHere) {
  std::vector<uint8_t> palette(768, 0);
  // The palette is planar: 256 reds, 256 greens, 256 blues. Entry 5 therefore becomes 0x123456.
  palette[0 + 5] = 0x12, palette[256 + 5] = 0x34, palette[512 + 5] = 0x56;
  // The expected colours follow from the bytes. Bitmap rows 0xA0 0x80 have bits 0, 2 and 8 set, so
  // those three pixels are black. In CMYK a stored 0 is full ink: the first pixel has full cyan
  // and no other ink, giving 0x00FFFF, and the second has only a stored black of 128, giving
  // 0x808080.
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
    const std::vector<uint8_t> file = BuildPsd(c.spec);
    const DecodedImage im = DecodePsd(file);
    // The layout is checked apart from the colours, since Rgba converts and would hide a wrong
    // choice.
    EXPECT_EQ(im.layout, c.layout) << c.what;
    EXPECT_EQ(Rgba(im), c.want) << c.what;
  }
}

TEST(Psd, RefusesWhatItCannotShow) {
  const std::vector<uint8_t> one = {0};
  // Some files are valid ones with one byte changed. The raw 1 x 1 file ends in a 2-byte
  // compression code and one sample, so size - 2 is the low byte of the code, and 2 selects zip.
  // The packed file ends in a run header and two samples; raising the header at size - 3 from 1 to
  // 2 announces three bytes for a row of two.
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

// ---------------------------------------------------------------------------------------------------
// Icons.

// An icon file of BMP-style images: each given as width, height, bits, palette, colour rows (top-down,
// already packed) and mask rows (top-down, already packed); written bottom-up as the format wants.
struct IconImage {
  // bits is the colour depth; mask rows have one bit per pixel at any depth.
  int width, height, bits;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<std::vector<uint8_t>> rows, mask;
};

// Builds the image blobs first, because the directory in front of them must state their sizes and
// offsets.
std::vector<uint8_t> BuildIcon(const std::vector<IconImage>& images) {
  std::vector<std::vector<uint8_t>> blobs;
  for (const IconImage& im : images) {
    ByteBuilder d;
    // The header gives twice the height, as the format wants, because it counts the colour rows
    // and the mask rows together.
    d.Le32(40).Le32(im.width).Le32(2 * im.height).Le16(1).Le16(im.bits).Le32(0).Le32(0).Le32(0).Le32(0);
    d.Le32(static_cast<uint32_t>(im.palette.size())).Le32(0);
    // Palette entries are stored blue, green, red, zero.
    for (uint32_t c : im.palette) d.U8(c & 0xFF).U8(c >> 8 & 0xFF).U8(c >> 16 & 0xFF).U8(0);
    auto rows = [&](const std::vector<std::vector<uint8_t>>& r) {
      for (auto it = r.rbegin(); it != r.rend(); ++it) {
        d.Raw(*it);
        // Pads rows to a multiple of 4 bytes. The outer % 4 turns a padding of 4 into 0: a 5-byte
        // row gets 3 bytes, an 8-byte row none.
        d.Fill((4 - it->size() % 4) % 4, 0);
      }
    };
    rows(im.rows);
    rows(im.mask);
    blobs.push_back(d.b);
  }
  ByteBuilder f;
  f.Le16(0).Le16(1).Le16(static_cast<unsigned>(images.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image, at byte 38 for two
  // images. Blobs must then be written in directory order for the offsets to hold.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // The directory has one byte for a side, so 256 is stored as 0.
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
  // The 4-bit form gets all 16 palette entries, the unused ones grey; the 8-bit form lists just
  // its two colours.
  if (bits == 4) im.palette.resize(16, 0x808080);
  // hi is exclusive: side 32 with inner 10 gives 11 and 21.
  const int lo = (side - inner) / 2, hi = lo + inner;
  for (int y = 0; y < side; ++y) {
    std::vector<uint8_t> row(static_cast<size_t>(side * bits + 7) / 8, 0), mask(static_cast<size_t>(side + 7) / 8, 0);
    for (int x = 0; x < side; ++x) {
      const bool in = x >= lo && x < hi && y >= lo && y < hi;
      if (in) {
        // With 8 bits a pixel is one byte; otherwise two pixels share a byte, the left one in the
        // high half.
        if (bits == 8) row[x] = 1;
        else row[x / 2] |= static_cast<uint8_t>(x % 2 ? 0x01 : 0x10);
      } else {
        // A set mask bit means transparent, with the leftmost pixel in the top bit: x = 10 sets
        // 0x20 in byte 1.
        mask[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    im.rows.push_back(row);
    im.mask.push_back(mask);
  }
  return im;
}

// A silent host for TBatch: it offers no files, answers no to questions and keeps shown messages
// so that a failed load can print its reason.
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
  // Declared before the batch that takes it, so the host is destroyed after it.
  LoadHost host;
  TBatch batch(host);
  batch.SourceExt = ".ico";
  batch.SourceFileName = path.string();
  batch.LoadSourceImage();
  // Fatal, because WorkBitmap is dereferenced on the next line.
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
  // The red squares tell the candidates apart: among the two 32 x 32 icons, four shows 2 * 2 = 4
  // red pixels and eight shows 16. In the first case four stands ahead of eight, so taking the
  // first icon of the right size would fail.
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
  // Mask 0xE0 covers the first three pixels and leaves only the fourth, blue, visible.
  const TBitmap m = DecodeIconOnWhite(BuildIcon({colour}));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(m.GetPixel(x, 0), MakeColor(255, 255, 255)) << x;
  EXPECT_EQ(m.GetPixel(3, 0), MakeColor(0, 0, 255));

  // 32 bits with alpha: blended over white, the mask ignored.
  IconImage argb{2, 1, 32, {}, {{0, 0, 255, 255, 0, 0, 255, 128}}, {{0xC0}}};  // red opaque, red half
  // Pixels are blue, green, red, alpha. With alpha 128, white shows through with 255 - 128 = 127
  // in green and blue, while red stays at 255.
  const TBitmap b = DecodeIconOnWhite(BuildIcon({argb}));
  EXPECT_EQ(b.GetPixel(0, 0), MakeColor(255, 0, 0));
  EXPECT_EQ(b.GetPixel(1, 0), MakeColor(255, 127, 127));
  // 32 bits without any alpha: the mask decides, as for the other depths.
  IconImage xrgb{2, 1, 32, {}, {{0, 0, 255, 0, 0, 0, 0, 0}}, {{0x40}}};
  // Both alpha bytes are 0, which read as real alpha would give two white pixels. Mask 0x40 hides
  // only the second, so the first must show red.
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
  // The script picks Pillow's 32 x 32 image when there is one, to match the decoder's own
  // preference, and ends in RGB, so the rasters have three bytes per pixel.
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
        // Rows are packed without padding: at width 32, pixel (1, 2) starts at 3 * (2 * 32 + 1) =
        // 195.
        const uint8_t* q = ref.pixels.data() + 3 * (static_cast<size_t>(y) * ref.width + x);
        worst = std::max({worst, std::abs(ColorR(c) - q[0]), std::abs(ColorG(c) - q[1]), std::abs(ColorB(c) - q[2])});
      }
    // One step is allowed, as two blends over white may round differently.
    EXPECT_LE(worst, 1) << files[i];
  }
}

TEST(Icon, DamagedFilesFailCleanly) {
  // This file has 390 bytes: 22 of directory, 40 of header, 8 of palette, 16 * 16 = 256 of colour
  // and 16 mask rows of 4. The cuts below fall after the directory, 100 bytes into the colour
  // rows, and at the last mask byte.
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
    // Both outcomes are accepted; the test fails only on a wrong width or an exception other than
    // ImageError.
    const TBitmap png = DecodeIconOnWhite(test::ReadFile(test::Corpora() / kPillow / "hopper_draw.ico"));
    EXPECT_EQ(png.Width(), 16);
  } catch (const ImageError&) {
  }
}

}  // namespace
}  // namespace ravlo
