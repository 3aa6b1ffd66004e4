// Every palette kind, dither engine and coding on images of awkward sizes, decoded by independent
// readers to exactly the reduced image: Pillow (indices and colour table) and ImageMagick (colours) read
// every file, each in one process; giflib reads the files of one engine per palette kind, since it
// takes a process per file. The two large images go through every kind and coding with the engines in
// turn, to keep the run short.
#include <gtest/gtest.h>

#include <random>

#include "GifDecode.h"
#include "encoders/Writers.h"
#include "encoders/gif/ColorReduction.h"
#include "testkit/TestKit.h"

namespace ravlo::gif {
namespace {

namespace rt = ravlo::test;

struct NamedImage {
  std::string name;
  TBitmap bitmap;
  bool every_engine = true;
};

TBitmap FromRaster(const rt::Raster& r) {
  TBitmap bmp(r.width, r.height, PixelFormat::pf24bit);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const uint8_t* p = &r.pixels[(static_cast<size_t>(y) * r.width + x) * 3];
      bmp.SetPixel(x, y, MakeColor(p[0], p[1], p[2]));
    }
  return bmp;
}

TBitmap Random(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  TBitmap bmp(w, h, PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) bmp.ScanLine(y)[x] = uint8_t(rng());
  return bmp;
}

std::vector<NamedImage> Images(const rt::TempDir& tmp) {
  std::vector<NamedImage> images;
  images.push_back({"one", Random(1, 1, 1)});
  images.push_back({"column", Random(1, 37, 2)});
  images.push_back({"row", Random(29, 1, 3)});
  images.push_back({"random", Random(256, 256, 4), false});
  TBitmap uniform(300, 300, PixelFormat::pf24bit);
  uniform.Fill(MakeColor(37, 150, 201));
  images.push_back({"uniform", std::move(uniform), false});
  // A real photograph, shrunk to an odd size.
  const auto photo = rt::BenchPhotos() / "small" / "s5_down_TwoWings.jpg";
  const auto ppm = tmp / "photo.ppm";
  const rt::CommandResult r = rt::Run("/usr/bin/convert " + rt::Quote(photo.string()) + " -resize 61x47! " +
                                          rt::Quote("ppm:" + ppm.string()), true);
  if (r.exit_code != 0) throw std::runtime_error("cannot prepare the photograph: " + r.out);
  images.push_back({"photo", FromRaster(rt::ReadNetpbm(rt::ReadFile(ppm)))});
  return images;
}

TEST(GifOracle, IndependentReadersDecodeTheReducedIndices) {
  if (!rt::HaveTool("/usr/bin/python3") || !rt::HaveTool("/usr/bin/giftext") || !rt::HaveTool("/usr/bin/convert"))
    GTEST_SKIP() << "Pillow, giflib's giftext or ImageMagick missing";
  rt::TempDir tmp;
  const std::vector<NamedImage> images = Images(tmp);
  const PaletteKind kinds[] = {PaletteKind::SystemPalette20, PaletteKind::HalftonePalette256,
                               PaletteKind::WindowsGrey4,    PaletteKind::BlackAndWhite,
                               PaletteKind::GreyScale256,    PaletteKind::Netscape216,
                               PaletteKind::OptimizedWithSystem256};
  struct Expected {
    std::string file;
    TIndexedImage reduced;
    bool giflib;
  };
  std::vector<Expected> expected;
  for (const NamedImage& img : images) {
    for (int k = 0; k < 7; ++k) {
      const PaletteKind kind = kinds[k];
      for (int d = 0; d <= 6; ++d) {
        if (!img.every_engine && d != k) continue;
        const auto dither = static_cast<DitherAlgorithm>(d);
        TIndexedImage reduced = ReduceToPalette(img.bitmap, kind, dither);
        for (GifEncodingMethod method : {GifEncodingMethod::LZW, GifEncodingMethod::RLE}) {
          const std::string name = img.name + "-k" + std::to_string(int(kind)) + "-d" + std::to_string(d) + "-" +
                                   (method == GifEncodingMethod::LZW ? "lzw" : "rle") + ".gif";
          const FileBytes file = EncodeGif(img.bitmap, {kind, dither, method});
          const test::ParsedGif gif = test::ParseGif(file);  // our own strict reading first
          ASSERT_EQ(gif.lzw.pixels, reduced.pixels) << name;
          rt::WriteFile(tmp / name, file);
          expected.push_back({name, reduced, d == k});
        }
      }
    }
  }

  // One Pillow process and one ImageMagick process for all the files, giflib for some.
  const std::string script =
      "import sys, glob\n"
      "from PIL import Image\n"
      "for f in sorted(glob.glob(sys.argv[1] + '/*.gif')):\n"
      "    im = Image.open(f)\n"
      "    im.load()\n"
      "    assert im.mode in ('P', 'L'), (f, im.mode)\n"
      "    open(f + '.pil', 'wb').write(im.tobytes())\n"
      "    open(f + '.pal', 'wb').write(bytes(im.getpalette()) if im.mode == 'P' else b'L')\n";
  const rt::CommandResult pillow = rt::Run("/usr/bin/python3 -c " + rt::Quote(script) + " " + rt::Quote(tmp.path().string()), true);
  ASSERT_EQ(pillow.exit_code, 0) << pillow.out;
  std::string magick = "cd " + rt::Quote(tmp.path().string()) + " && /usr/bin/convert";
  std::string giflib = "cd " + rt::Quote(tmp.path().string());
  for (const Expected& e : expected) {
    // Appended piece by piece: GCC 12 at -O3 reports a false overlap for " " + string.
    magick.append(" ").append(rt::Quote(e.file));
    if (e.giflib)
      giflib.append(" && /usr/bin/giftext -r ").append(rt::Quote(e.file))
          .append(" > ").append(rt::Quote(e.file + ".giflib"));
  }
  magick += " -alpha off -type TrueColor -depth 8 +adjoin pam:magick-%d.pam";
  const rt::CommandResult magick_run = rt::Run(magick, true);
  ASSERT_EQ(magick_run.exit_code, 0) << magick_run.out;
  const rt::CommandResult giflib_run = rt::Run(giflib, true);
  ASSERT_EQ(giflib_run.exit_code, 0) << giflib_run.out;

  for (size_t n = 0; n < expected.size(); ++n) {
    const Expected& e = expected[n];
    SCOPED_TRACE(e.file);
    if (e.giflib) {
      EXPECT_EQ(rt::ReadFile(tmp / (e.file + ".giflib")), e.reduced.pixels);
    }
    const rt::Raster colours = rt::ReadNetpbm(rt::ReadFile(tmp / ("magick-" + std::to_string(n) + ".pam")));
    std::vector<uint8_t> rgb;
    for (uint8_t i : e.reduced.pixels) {
      const PaletteEntry& c = e.reduced.colour_table[i];
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    EXPECT_EQ(colours.pixels, rgb);
    const std::vector<uint8_t> pal = rt::ReadFile(tmp / (e.file + ".pal"));
    if (pal == std::vector<uint8_t>{'L'}) {
      // Pillow reads a frame whose table is the grey ramp as grey levels: compare the colours.
      std::vector<uint8_t> greys;
      for (uint8_t i : e.reduced.pixels) greys.push_back(e.reduced.colour_table[i].g);
      EXPECT_EQ(rt::ReadFile(tmp / (e.file + ".pil")), greys);
      continue;
    }
    EXPECT_EQ(rt::ReadFile(tmp / (e.file + ".pil")), e.reduced.pixels);
    std::vector<uint8_t> table;
    for (const PaletteEntry& c : e.reduced.colour_table) table.insert(table.end(), {c.r, c.g, c.b});
    EXPECT_EQ(pal, table);
  }
}

}  // namespace
}  // namespace ravlo::gif
