// Helpers shared by the test programs: fixture paths, temporary folders, running the oracles.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Metadata.h"

namespace ravlo::test {

std::filesystem::path SourceDir();
std::filesystem::path TestData();       // tests/data
std::filesystem::path Corpora();        // ../shared/corpora
std::filesystem::path BenchPhotos();    // ../shared/bench-photos
std::string BatchExe();                 // the built ravlo-batch

// A fresh empty folder, removed when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<uint8_t> ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);

// A bitmap of random pixel bytes (8-bit: random indexes into the bitmap's palette; 15-bit: top bit clear
// unless attribute_bits; 32-bit: random fourth bytes).
TBitmap RandomBitmap(int width, int height, PixelFormat pf, uint32_t seed, bool attribute_bits = false);
// A 24-bit bitmap of random bytes.
TBitmap RandomBitmap(int width, int height, uint32_t seed);
// A 24-bit bitmap of one colour.
TBitmap Solid(int width, int height, TColor colour);

struct CommandResult {
  int exit_code = -1;
  std::string out;  // standard output (standard error is appended when merge_stderr)
};
// Runs a shell command line; the caller quotes its arguments (see Quote).
CommandResult Run(const std::string& command_line, bool merge_stderr = false);
std::string Quote(const std::string& arg);

// True when the program exists on this machine (tests that need an oracle skip without it).
bool HaveTool(const std::string& path);

// An 8-bit RGB or RGBA raster read from a PAM/PPM/PGM file (as the netpbm tools and our --dump write).
struct Raster {
  int width = 0, height = 0, channels = 0;  // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  std::vector<uint8_t> pixels;              // rows top to bottom, channels interleaved
};
Raster ReadNetpbm(const std::vector<uint8_t>& bytes);
// Decodes any file with Debian's ImageMagick or Pillow into RGB(A) 8-bit pixels.
Raster DecodeWithImageMagick(const std::filesystem::path& file, bool keep_alpha = false);
Raster DecodeWithPillow(const std::filesystem::path& file, bool keep_alpha = false);

// The metadata fixture (tests/data/metadata): a JPEG whose EXIF (orientation 6, GPS, a thumbnail), XMP
// and ICC profile are read from its APP1 and APP2 segments here, as a source's reader hands them on.
std::filesystem::path MetadataFixture();
ImageMetadata JpegMetadataBlocks(const std::vector<uint8_t>& jpeg);
// The exiv2 tool's reading of a file's EXIF and XMP (key -> its plain value, "Exif.Image.Orientation" ->
// "1"), and the ICC profile it finds (empty for none): the independent reader of the written metadata.
std::map<std::string, std::string> Exiv2Tags(const std::filesystem::path& file);
std::string Exiv2Icc(const std::filesystem::path& file);

}  // namespace ravlo::test
