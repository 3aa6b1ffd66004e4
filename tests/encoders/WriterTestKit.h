// Helpers of the writer tests: test images, reading numbers out of file bytes, and decoding the written
// files with independent readers.
#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "testkit/TestKit.h"

namespace ravlo::test {

// A scaled-down bench photograph at exactly width x height, 24 bits.
TBitmap PhotoBitmap(int width, int height);
// An 8-bit bitmap of one row holding the given indexes (halftone palette).
TBitmap IndexRow(const std::vector<uint8_t>& indexes);

inline uint32_t LE16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
inline uint32_t LE32(const std::vector<uint8_t>& b, size_t at) { return LE16(b, at) | (LE16(b, at + 2) << 16); }
inline uint32_t BE32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t from, size_t count);
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);

// Runs a netpbm converter on a file and reads the image it prints.
Raster DecodeWithNetpbm(const std::string& tool, const std::filesystem::path& file);
// Decodes several files with Pillow in one interpreter (RGB, or RGBA when keep_alpha).
std::vector<Raster> DecodeAllWithPillow(const std::vector<std::filesystem::path>& files, bool keep_alpha);

// Expects the raster's colour channels to show the bitmap's pixels. Channels of 5 or 6 bits are compared
// by their top bits, since readers widen them in different ways.
void ExpectPixelsOf(const TBitmap& bitmap, const Raster& decoded, const std::string& what);

}  // namespace ravlo::test
