// The photo formats (WebP, AVIF, HEIF, JPEG XL) against the libraries' own command-line decoders: the same
// pixels, opaque pictures at 24 bits and pictures with alpha at 32 bits with their colours over black, as the
// PNG source has them. Fixtures and the commands that made them: tests/data/readers/photo/make_photos.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"
#include "readers/Registry.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::Quote;

fs::path Photo(const std::string& name) { return test::TestData() / "readers" / "photo" / name; }

// The reference decode of a fixture: the tool writes PNG (or PAM), netpbm's pngtopam keeps its alpha.
test::Raster Reference(const std::string& command, const fs::path& in, const test::TempDir& tmp) {
  const fs::path out = tmp / "ref.png", pam = tmp / "ref.pam";
  std::string line = command;
  for (auto [key, value] : {std::pair{"IN", in.string()}, std::pair{"OUT", out.string()}})
    for (size_t at; (at = line.find(key)) != std::string::npos;) line.replace(at, std::strlen(key), Quote(value));
  const test::CommandResult r = test::Run("(" + line + ") >/dev/null 2>&1 && /usr/bin/pngtopam -alphapam " +
                                              Quote(out.string()) + " > " + Quote(pam.string()), true);
  if (r.exit_code != 0) throw std::runtime_error(line + ": " + r.out);
  test::Raster ref = test::ReadNetpbm(test::ReadFile(pam));
  if (ref.channels <= 2) {  // a grey picture's tool output: the grey in each colour channel
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < ref.pixels.size(); i += ref.channels) {
      rgba.insert(rgba.end(), 3, ref.pixels[i]);
      rgba.push_back(ref.channels == 2 ? ref.pixels[i + 1] : 255);
    }
    ref.pixels = rgba, ref.channels = 4;
  }
  return ref;
}

struct PhotoCase {
  const char* file;
  DecodedImage (*decode)(Bytes);
  const char* tool;    // the program whose presence the case needs
  const char* command;  // IN and OUT stand for the fixture and the PNG to write
  bool alpha;
  int tolerance;  // 0 where library and tool share the 8-bit conversion; more where the tool writes 16 bits
  const char* source = nullptr;  // in place of the tool's decode: the picture a lossless file was made from
};

const PhotoCase kCases[] = {
    {"webp_lossy.webp", DecodeWebp, "/usr/bin/dwebp", "/usr/bin/dwebp -quiet IN -o OUT", false, 0},
    {"webp_lossy_alpha.webp", DecodeWebp, "/usr/bin/dwebp", "/usr/bin/dwebp -quiet IN -o OUT", true, 0},
    {"webp_lossless_alpha.webp", DecodeWebp, "/usr/bin/dwebp", "/usr/bin/dwebp -quiet IN -o OUT", true, 0},
    // dwebp reads no animation: the first frame taken out by webpmux (it covers the whole canvas).
    {"webp_animated.webp", DecodeWebp, "/usr/bin/webpmux",
     "/usr/bin/webpmux -get frame 1 IN -o OUT.webp && /usr/bin/dwebp -quiet OUT.webp -o OUT", true, 0},
    {"avif_8.avif", DecodeAvif, "/usr/bin/avifdec", "/usr/bin/avifdec -d 8 IN OUT", false, 0},
    {"avif_8_alpha.avif", DecodeAvif, "/usr/bin/avifdec", "/usr/bin/avifdec -d 8 IN OUT", true, 0},
    {"avif_10_alpha.avif", DecodeAvif, "/usr/bin/avifdec", "/usr/bin/avifdec -d 8 IN OUT", true, 0},
    {"avif_12.avif", DecodeAvif, "/usr/bin/avifdec", "/usr/bin/avifdec -d 8 IN OUT", false, 0},
    {"avif_grey.avif", DecodeAvif, "/usr/bin/avifdec", "/usr/bin/avifdec -d 8 IN OUT", false, 0},
    {"heic_8.heic", DecodeHeif, "/usr/bin/heif-convert", "/usr/bin/heif-convert IN OUT", false, 0},
    {"heic_8_alpha.heic", DecodeHeif, "/usr/bin/heif-convert", "/usr/bin/heif-convert IN OUT", true, 0},
        // heif-convert writes the 10-bit samples as 16 bits: colour and alpha may each be a level off, and the
    // colour over black then two.
    {"heic_10_alpha.heic", DecodeHeif, "/usr/bin/heif-convert", "/usr/bin/heif-convert IN OUT", true, 2},
    {"jxl_8.jxl", DecodeJxl, "/usr/bin/djxl", "/usr/bin/djxl IN OUT --quiet", false, 0},
    {"jxl_8_alpha_lossless.jxl", DecodeJxl, "/usr/bin/djxl", "/usr/bin/djxl IN OUT --quiet", true, 0},
    {"jxl_16.jxl", DecodeJxl, "/usr/bin/djxl", "/usr/bin/djxl IN OUT --quiet", false, 1},
    {"jxl_grey.jxl", DecodeJxl, "/usr/bin/djxl", "/usr/bin/djxl IN OUT --quiet", false, 0},
    // djxl 0.7 writes no file at all for 16 bits with alpha ("Alpha bit depth does not match image bit
    // depth"): the lossless file against the picture it was made from.
    {"jxl_16_alpha.jxl", DecodeJxl, "/usr/bin/cjxl", nullptr, true, 1, "jxl_16_alpha_source.pam"},
};

TEST(PhotoDecoders, PixelsMatchTheLibrariesOwnDecoders) {
  for (const PhotoCase& c : kCases) {
    SCOPED_TRACE(c.file);
    if (!test::HaveTool(c.tool)) {
      ADD_FAILURE() << c.tool << " is missing (scripts/deps.sh installs it)";
      continue;
    }
    test::TempDir tmp;
    const test::Raster ref = c.source ? test::ReadNetpbm(test::ReadFile(Photo(c.source)))
                                      : Reference(c.command, Photo(c.file), tmp);
    const DecodedImage image = c.decode(test::ReadFile(Photo(c.file)));
    EXPECT_EQ(image.layout, c.alpha ? Layout::A8R8G8B8 : Layout::R8G8B8);
    const TBitmap bitmap = CopyToBitmap(image);
    ASSERT_EQ(bitmap.GetPixelFormat(), c.alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
    ASSERT_EQ(bitmap.Width(), ref.width);
    ASSERT_EQ(bitmap.Height(), ref.height);
    int worst = 0, transparent = 0;
    for (int y = 0; y < ref.height; ++y) {
      const uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < ref.width; ++x) {
        const uint8_t* r = ref.pixels.data() + (static_cast<size_t>(y) * ref.width + x) * ref.channels;
        const int a = ref.channels == 4 ? r[3] : 255;
        const uint8_t* p = row + x * (c.alpha ? 4 : 3);
        transparent += a == 0;
        // The reference's colour over black, as the PNG source makes it.
        for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(p[2 - ch] - (r[ch] * a + 127) / 255));
        worst = std::max(worst, std::abs((c.alpha ? p[3] : 255) - a));
      }
    }
    EXPECT_LE(worst, c.tolerance);
    if (c.alpha) {
      EXPECT_GT(transparent, 0) << "the fixture's right-hand columns are transparent";
    }
  }
}

// Each photo is recognised by its content under any name, and its own masks come first.
TEST(PhotoDecoders, ProbeKnowsThemByContent) {
  const std::pair<const char*, const char*> cases[] = {
      {"webp_lossy.webp", "webp"}, {"webp_animated.webp", "webp"}, {"avif_12.avif", "avif"},
      {"heic_8_alpha.heic", "heic"}, {"jxl_8.jxl", "jxl"}, {"jxl_8_alpha_lossless.jxl", "jxl"}};
  test::TempDir dir;
  for (const auto& [file, want] : cases) {
    const std::vector<uint8_t> bytes = test::ReadFile(Photo(file));
    for (const char* name : {"photo.jpg", "photo.bmp", "photo.heic", "photo.avif", "photo"}) {
      test::WriteFile(dir / name, bytes);
      EXPECT_EQ(ProbeFormat((dir / name).string()), want) << file << " as " << name;
    }
    EXPECT_EQ(LoadFirstImage(Photo(file).string()).width, 23) << file;
  }
}

// The ISO base media brands: an AVIF brand anywhere in the type box makes the file AVIF's, a HEIF brand
// alone HEIF's; a type box with neither, or the WebP and JPEG XL signatures cut short, is nobody's.
TEST(PhotoDecoders, TypeBoxBrandsDecide) {
  auto ftyp = [](const char* major, std::initializer_list<const char*> compatible) {
    std::vector<uint8_t> b = {0, 0, 0, static_cast<uint8_t>(16 + 4 * compatible.size()), 'f', 't', 'y', 'p'};
    b.insert(b.end(), major, major + 4);
    b.insert(b.end(), 4, 0);
    for (const char* c : compatible) b.insert(b.end(), c, c + 4);
    b.resize(64, 0);
    return b;
  };
  struct Case { std::vector<uint8_t> bytes; const char* want; };
  const Case cases[] = {
      {ftyp("mif1", {"avif", "miaf"}), "avif"}, {ftyp("avis", {}), "avif"},
      {ftyp("mif1", {"heic", "miaf"}), "heic"}, {ftyp("heix", {}), "heic"},
      {ftyp("heic", {"mif1", "avif"}), "avif"}, {ftyp("isom", {"mp41", "mp42"}), ""},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B'}, ""}, {{0xFF}, ""},
      {{0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87}, ""},
  };
  test::TempDir dir;
  int i = 0;
  for (const Case& c : cases) {
    test::WriteFile(dir / "x.heic", c.bytes);
    EXPECT_EQ(ProbeFormat((dir / "x.heic").string()), c.want) << "case " << i++;
  }
}

// Sizes beyond the limits fail before anything of that size is allocated: headers patched to 60000 x 60000
// (under the address sanitizer such an allocation would end the test), and every fixture under limits
// lowered below its 23 x 17 pixels.
TEST(PhotoDecoders, SizesBeyondTheLimitsFail) {
  auto patch_ispe = [](std::vector<uint8_t> b) {
    for (size_t i = 0; i + 16 <= b.size(); ++i)
      if (std::memcmp(&b[i], "ispe", 4) == 0)
        for (size_t k : {i + 8, i + 12}) b[k] = 0, b[k + 1] = 0, b[k + 2] = 0xEA, b[k + 3] = 0x60;
    return b;
  };
  std::vector<uint8_t> animated = test::ReadFile(Photo("webp_animated.webp"));
  for (size_t k : {24u, 27u}) animated[k] = 0x5F, animated[k + 1] = 0xEA, animated[k + 2] = 0;  // canvas - 1
  const std::pair<DecodedImage (*)(Bytes), std::vector<uint8_t>> huge[] = {
      {DecodeWebp, animated},
      {DecodeAvif, patch_ispe(test::ReadFile(Photo("avif_8_alpha.avif")))},
      {DecodeHeif, patch_ispe(test::ReadFile(Photo("heic_8.heic")))},
  };
  for (const auto& [decode, bytes] : huge) EXPECT_THROW(decode(bytes), ImageError);

  const ImageLimits saved = CurrentLimits();
  CurrentLimits().max_side = 16;
  for (const PhotoCase& c : kCases) EXPECT_THROW(c.decode(test::ReadFile(Photo(c.file))), ImageError) << c.file;
  CurrentLimits() = saved;
}

// Cut files and damaged bytes fail with the reader's error, never anything else.
TEST(PhotoDecoders, DamagedFilesFailCleanly) {
  for (const PhotoCase& c : kCases) {
    const std::vector<uint8_t> whole = test::ReadFile(Photo(c.file));
    for (size_t keep : {size_t{0}, size_t{12}, whole.size() / 2, whole.size() - 1}) {
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
      EXPECT_THROW(c.decode(cut), ImageError) << c.file << " cut to " << keep;
    }
  }
}

}  // namespace
}  // namespace ravlo
