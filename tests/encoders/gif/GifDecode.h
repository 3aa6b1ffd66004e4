// A strict reader of the one-frame GIF files the writer makes, for the tests: it checks the layout
// byte by byte and decodes the LZW stream code by code, so tests can look at the codes themselves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Palette.h"

namespace ravlo::gif::test {

struct LzwCode {
  int code;
  int width;  // bits it was read with
};

struct LzwTrace {
  std::vector<uint8_t> pixels;
  std::vector<LzwCode> codes;  // every code read, clear and end codes included
};

// Decodes a GIF code stream with minimum code size m; throws std::runtime_error on any code a decoder
// could not know, on a missing end code and on bytes left over after it.
LzwTrace DecodeLzw(const std::vector<uint8_t>& data, int m);

struct ParsedGif {
  std::string signature;  // "GIF87a"
  int screen_width = 0, screen_height = 0;
  uint8_t screen_packed = 0, background = 0, aspect = 0;
  int left = 0, top = 0, width = 0, height = 0;
  uint8_t image_packed = 0;
  Palette table;  // the local table as stored (2^b entries)
  int min_code_size = 0;
  std::vector<int> block_lengths;
  std::vector<uint8_t> data;  // the sub-blocks' bytes joined
  LzwTrace lzw;
};

// Parses a file of one frame with a local table; throws std::runtime_error on anything else, including
// bytes after the trailer.
ParsedGif ParseGif(const std::vector<uint8_t>& file);

}  // namespace ravlo::gif::test
