/*
 * Makes test bitmaps and turns written files back into rasters with outside programs. The decoders
 * share one path: a command line is built with quoted file names, its exit code is checked, and
 * its netpbm output goes through ReadNetpbm. ExpectPixelsOf then compares such a raster, red
 * first, with bitmap rows read blue first. Failing commands throw, while differing pixels are
 * reported as test failures.
 */
#include "WriterTestKit.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>

namespace ravlo::test {

namespace fs = std::filesystem;

TBitmap PhotoBitmap(int width, int height) {
  static std::map<std::pair<int, int>, TBitmap> cache;
  auto key = std::make_pair(width, height);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const fs::path photo = BenchPhotos() / "small" / "s3_native_RainDrops.jpg";
  // The trailing ! makes convert ignore the aspect ratio; without it one side could come out
  // smaller than asked.
  const std::string size = std::to_string(width) + "x" + std::to_string(height) + "!";
  CommandResult r = Run("/usr/bin/convert " + Quote(photo.string()) + " -resize " + size + " ppm:-");
  if (r.exit_code != 0) throw std::runtime_error("cannot scale the bench photo");
  Raster ras = ReadNetpbm(std::vector<uint8_t>(r.out.begin(), r.out.end()));
  TBitmap bmp(ras.width, ras.height, PixelFormat::pf24bit);
  for (int y = 0; y < ras.height; ++y)
    for (int x = 0; x < ras.width; ++x) {
      const uint8_t* p = &ras.pixels[3 * (static_cast<size_t>(y) * ras.width + x)];
      bmp.ScanLine(y)[3 * x] = p[2];
      bmp.ScanLine(y)[3 * x + 1] = p[1];
      bmp.ScanLine(y)[3 * x + 2] = p[0];
    }
  // Stored only after the conversion succeeded, so a failed call leaves nothing behind, and later
  // calls for the same size skip the external program.
  cache[key] = bmp;
  return bmp;
}

TBitmap IndexRow(const std::vector<uint8_t>& indexes) {
  TBitmap bmp(static_cast<int>(indexes.size()), 1, PixelFormat::pf8bit);
  std::copy(indexes.begin(), indexes.end(), bmp.ScanLine(0));
  return bmp;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t from, size_t count) {
  if (from + count > b.size()) throw std::out_of_range("slice past the end of the file");
  return std::vector<uint8_t>(b.begin() + from, b.begin() + from + count);
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Raster DecodeWithNetpbm(const std::string& tool, const fs::path& file) {
  CommandResult r = Run(tool + " " + Quote(file.string()) + " 2>/dev/null");
  if (r.exit_code != 0) throw std::runtime_error(tool + " failed on " + file.string());
  return ReadNetpbm(std::vector<uint8_t>(r.out.begin(), r.out.end()));
}

std::vector<Raster> DecodeAllWithPillow(const std::vector<fs::path>& files, bool keep_alpha) {
  TempDir tmp;
  const std::string mode = keep_alpha ? "RGBA" : "RGB";
  // With -c, argv[1] is the output directory and the image names start at argv[2]. Each image is
  // saved under its position, 0.pam for the first, which is how results are matched to files
  // below. The mode name's length, 3 or 4, doubles as the channel count in the header.
  const std::string script =
      "import sys\nfrom PIL import Image\nfor i, name in enumerate(sys.argv[2:]):\n"
      "    im = Image.open(name).convert('" + mode + "')\n"
      "    w, h = im.size\n"
      "    with open('%s/%d.pam' % (sys.argv[1], i), 'wb') as f:\n"
      "        f.write(b'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH " + std::to_string(mode.size()) +
      "\\nMAXVAL 255\\nENDHDR\\n' % (w, h))\n"
      "        f.write(im.tobytes())\n";
  std::string cmd = "/usr/bin/python3 -c " + Quote(script) + " " + Quote(tmp.path().string());
  for (const auto& f : files) cmd.append(" ").append(Quote(f.string()));
  CommandResult r = Run(cmd, true);
  if (r.exit_code != 0) throw std::runtime_error("Pillow failed: " + r.out);
  std::vector<Raster> out;
  for (size_t i = 0; i < files.size(); ++i) out.push_back(ReadNetpbm(ReadFile(tmp / (std::to_string(i) + ".pam"))));
  return out;
}

void ExpectPixelsOf(const TBitmap& bitmap, const Raster& decoded, const std::string& what) {
  // A fatal check leaves only this function, and the caller goes on. Equal sizes are needed
  // because the loops index the raster by the bitmap's rows and columns.
  ASSERT_EQ(decoded.width, bitmap.Width()) << what;
  ASSERT_EQ(decoded.height, bitmap.Height()) << what;
  ASSERT_GE(decoded.channels, 3) << what;
  const PixelFormat pf = bitmap.GetPixelFormat();
  // Bits of red, green and blue that the bitmap holds.
  int bits[3] = {8, 8, 8};
  if (pf == PixelFormat::pf15bit) bits[0] = bits[1] = bits[2] = 5;
  if (pf == PixelFormat::pf16bit) bits[0] = bits[2] = 5, bits[1] = 6;
  std::vector<uint8_t> bgr(3 * static_cast<size_t>(bitmap.Width()));
  int mismatches = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    bitmap.ReadRowBGR(y, bgr.data());
    for (int x = 0; x < bitmap.Width(); ++x) {
      const uint8_t* got = &decoded.pixels[(static_cast<size_t>(y) * decoded.width + x) * decoded.channels];
      const uint8_t want[3] = {bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]};
      for (int c = 0; c < 3; ++c) {
        // Only the bits the bitmap holds count: with 5 bits, 132 and 130 both shift to 16 and
        // match. The && counts a mismatch only when the channels differ; five are printed, the
        // rest only add to the total.
        if ((got[c] >> (8 - bits[c])) != (want[c] >> (8 - bits[c])) && ++mismatches <= 5)
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") channel " << c << " is " << int(got[c])
                        << ", expected " << int(want[c]);
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << what;
}

}  // namespace ravlo::test
