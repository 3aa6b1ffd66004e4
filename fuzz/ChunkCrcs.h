// For the PNG-family fuzz targets: rewrites every chunk's checksum to match its contents, so that mutations
// reach the chunk parsers instead of all dying at the checksum test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

#include "readers/DecodedImage.h"

namespace ravlo::fuzz {

// The bytes with the checksum of every whole chunk after the 8-byte signature recomputed.
inline std::vector<uint8_t> WithChunkCrcs(Bytes data) {
  std::vector<uint8_t> out(data.begin(), data.end());
  size_t pos = 8;
  while (pos + 12 <= out.size()) {
    const uint32_t length = (uint32_t{out[pos]} << 24) | (out[pos + 1] << 16) | (out[pos + 2] << 8) | out[pos + 3];
    if (length > out.size() - pos - 12) break;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, out.data() + pos + 4, length + 4));
    uint8_t* stored = out.data() + pos + 8 + length;
    stored[0] = static_cast<uint8_t>(crc >> 24), stored[1] = static_cast<uint8_t>(crc >> 16);
    stored[2] = static_cast<uint8_t>(crc >> 8), stored[3] = static_cast<uint8_t>(crc);
    pos += 12 + length;
  }
  return out;
}

}  // namespace ravlo::fuzz
