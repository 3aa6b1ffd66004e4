// Helpers shared by the reader tests: little-endian and big-endian byte builders, the comparison of a
// decoded image with an independent decoder's pixels, and the checks run over every corpus file of a format.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "readers/CopyRule.h"
#include "readers/DecodedImage.h"
#include "testkit/TestKit.h"

namespace ravlo::test::own_readers {

struct ByteBuilder {
  std::vector<uint8_t> b;
  ByteBuilder& U8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
  ByteBuilder& Le16(unsigned v) { return U8(v & 0xFF).U8(v >> 8 & 0xFF); }
  ByteBuilder& Le32(uint32_t v) { return Le16(v & 0xFFFF).Le16(v >> 16); }
  ByteBuilder& Be16(unsigned v) { return U8(v >> 8 & 0xFF).U8(v & 0xFF); }
  ByteBuilder& Be32(uint32_t v) { return Be16(v >> 16).Be16(v & 0xFFFF); }
  ByteBuilder& Str(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
  ByteBuilder& Raw(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
  ByteBuilder& Fill(size_t n, uint8_t v) { b.insert(b.end(), n, v); return *this; }
};

// The largest difference between our image (as 8-bit RGBA) and a reference raster of the same size, over
// the colour channels and, when the reference has one, alpha. -1 when the sizes differ.
inline int MaxDifference(const DecodedImage& ours, const test::Raster& ref) {
  if (ours.width != ref.width || ours.height != ref.height) return -1;
  const DecodedImage rgba = ConvertLayout(ours, Layout::A8R8G8B8);
  int worst = 0;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x) {
      const uint8_t* p = rgba.Row(y) + 4 * x;
      const uint8_t* q = ref.pixels.data() + (static_cast<size_t>(y) * ref.width + x) * ref.channels;
      const int ours_rgba[4] = {p[2], p[1], p[0], p[3]};
      for (int c = 0; c < std::min(ref.channels, 4); ++c) worst = std::max(worst, std::abs(ours_rgba[c] - q[c]));
    }
  return worst;
}

// Decodes many files with one Pillow process (each spawn costs about half a second): `transform` is
// Python that turns the opened image `im` into the RGB or RGBA image to compare.
inline std::vector<Raster> DecodeAllWithPillow(const std::vector<std::filesystem::path>& files,
                                               const std::string& transform = "im = im.convert('RGBA')") {
  TempDir dir;
  // Texts are appended piece by piece here: GCC 12 at -O3 reports a false overlap for "literal" + string.
  std::string script =
      "import sys, warnings; warnings.simplefilter('ignore'); from PIL import Image\n"
      "for i, path in enumerate(sys.argv[2:]):\n"
      "    im = Image.open(path)\n"
      "    ";
  script += transform;
  script +=
      "\n"
      "    d = len(im.getbands()); w, h = im.size\n"
      "    open('%s/%d.pam' % (sys.argv[1], i), 'wb').write(b'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH %d\\nMAXVAL 255\\n"
      "ENDHDR\\n' % (w, h, d) + im.tobytes())\n";
  std::string cmd = "/usr/bin/python3 -c " + Quote(script) + " " + Quote(dir.path().string());
  for (const auto& f : files) cmd.append(" ").append(Quote(f.string()));
  const CommandResult r = Run(cmd, true);
  if (r.exit_code != 0) throw std::runtime_error("Pillow failed: " + r.out);
  std::vector<Raster> out;
  for (size_t i = 0; i < files.size(); ++i) out.push_back(ReadNetpbm(ReadFile(dir / (std::to_string(i) + ".pam"))));
  return out;
}

// Decodes the first image of many files with one ImageMagick process, as 8-bit RGBA.
inline std::vector<Raster> DecodeAllWithImageMagick(const std::vector<std::filesystem::path>& files) {
  TempDir dir;
  std::string cmd = "/usr/bin/convert";
  for (const auto& f : files) cmd.append(" ").append(Quote(f.string() + "[0]"));
  cmd += " -depth 8 -alpha on -type TrueColorAlpha +adjoin " + Quote("pam:" + (dir / "%d.pam").string());
  const CommandResult r = Run(cmd, true);
  if (r.exit_code != 0) throw std::runtime_error("ImageMagick failed: " + r.out);
  std::vector<Raster> out;
  for (size_t i = 0; i < files.size(); ++i) out.push_back(ReadNetpbm(ReadFile(dir / (std::to_string(i) + ".pam"))));
  return out;
}

// Keeps the colour channels of an RGBA raster.
inline Raster WithoutAlpha(const Raster& r) {
  if (r.channels != 4) return r;
  Raster out{r.width, r.height, 3, {}};
  for (size_t i = 0; i < r.pixels.size(); ++i)
    if (i % 4 != 3) out.pixels.push_back(r.pixels[i]);
  return out;
}

// The pixel at (x, y) of a 24-bit image (blue, green, red in memory) as 0xRRGGBB.
inline uint32_t Rgb(const DecodedImage& im, int x, int y) {
  const uint8_t* p = im.Row(y) + 3 * x;
  return uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
}

inline DecodedImage Decode(DecodedImage (*decoder)(Bytes), const std::filesystem::path& file) {
  const std::vector<uint8_t> bytes = test::ReadFile(file);
  return decoder(bytes);
}

// A corpus file (below the corpora) held against an independent decoder.
enum class Oracle { Pillow, ImageMagick };
struct CorpusCase {
  std::filesystem::path file;
  Oracle oracle;
  bool alpha;     // compare alpha too
  int tolerance;  // largest allowed difference of one channel
};

// Decodes every case with `decoder` and with its oracle (one run of each oracle for all its files).
inline void ExpectCorpusMatchesOracles(DecodedImage (*decoder)(Bytes), const std::vector<CorpusCase>& cases) {
  std::vector<std::filesystem::path> pillow, magick;
  for (const CorpusCase& c : cases) (c.oracle == Oracle::Pillow ? pillow : magick).push_back(test::Corpora() / c.file);
  const std::vector<test::Raster> by_pillow = DecodeAllWithPillow(pillow);
  const std::vector<test::Raster> by_magick = DecodeAllWithImageMagick(magick);
  size_t next_pillow = 0, next_magick = 0;
  for (const CorpusCase& c : cases) {
    const bool use_pillow = c.oracle == Oracle::Pillow;
    const test::Raster& rgba = use_pillow ? by_pillow[next_pillow++] : by_magick[next_magick++];
    const std::filesystem::path file = test::Corpora() / c.file;
    const DecodedImage ours = Decode(decoder, file);
    const int diff = MaxDifference(ours, c.alpha ? rgba : WithoutAlpha(rgba));
    EXPECT_GE(diff, 0) << c.file << ": size " << ours.width << " x " << ours.height;
    EXPECT_LE(diff, c.tolerance) << c.file;
  }
}

// Every corpus file whose extension is ext (outside the folders whose path holds `skip`, when given)
// either decodes or fails with ImageError.
inline void ExpectEveryCorpusFileDecodesOrFailsCleanly(const std::string& ext,
                                                       const std::function<void(const std::vector<uint8_t>&)>& decode,
                                                       const std::string& skip = "") {
  int seen = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(test::Corpora())) {
    if (!e.is_regular_file() || e.path().extension().string() != ext) continue;
    if (!skip.empty() && e.path().string().find(skip) != std::string::npos) continue;
    const std::vector<uint8_t> bytes = test::ReadFile(e.path());
    try {
      decode(bytes);
    } catch (const ImageError&) {
    }
    ++seen;
  }
  EXPECT_GT(seen, 0) << "no " << ext << " files found under " << test::Corpora();
}

}  // namespace ravlo::test::own_readers
