/*
 * Takes a GIF file apart strictly, throwing when it departs from the one layout expected: no
 * global table, a single image with a local table, data blocks, trailer, end. ParseGif joins the
 * data blocks before handing them to DecodeLzw, because codes may straddle block borders.
 * DecodeLzw rebuilds the pixels and also records each code with its width, so tests can look at
 * how the stream was coded.
 */
#include "GifDecode.h"

#include <stdexcept>

namespace ravlo::gif::test {

LzwTrace DecodeLzw(const std::vector<uint8_t>& data, int m) {
  LzwTrace trace;
  const int clear = 1 << m, end = clear + 1;
  std::vector<int> prefix(4096, -1), suffix(4096, 0), first(4096, 0);
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = i;
  int width = m + 1, next = clear + 2, previous = -1;
  size_t bit = 0;
  std::vector<uint8_t> string;
  auto expand = [&](int code) {
    string.clear();
    // The prefix chain runs from last pixel to first and ends at -1, hence the reversed copy.
    for (int c = code; c >= 0; c = prefix[c]) string.push_back(static_cast<uint8_t>(suffix[c]));
    trace.pixels.insert(trace.pixels.end(), string.rbegin(), string.rend());
  };
  for (;;) {
    if (bit + width > data.size() * 8) throw std::runtime_error("code stream ends without the end code");
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) code |= ((data[bit >> 3] >> (bit & 7)) & 1) << i;
    trace.codes.push_back({code, width});
    if (code == clear) {
      width = m + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (previous < 0) {
      if (code >= clear) throw std::runtime_error("first code after a clear is not a pixel");
      expand(code);
    } else {
      if (code > next || (code == next && next >= 4096)) throw std::runtime_error("unknown code " + std::to_string(code));
      if (next < 4096) {
        prefix[next] = previous;
        // A code equal to next names the entry being made, whose last pixel is the first of the
        // previous string. With m = 2, code 1 followed by 6 gives pixel 1, then 1 1. The entry
        // must be complete before expand reads it.
        suffix[next] = code == next ? first[previous] : first[code];
        first[next] = first[previous];
      }
      expand(code);
      if (next < 4096) ++next;
      // With m = 2 codes begin 3 bits wide; once entry 7 is filled, next is 8 and codes take 4
      // bits. The width stops at 12, and a full table stays as it is until a clear.
      if (next == (1 << width) && width < 12) ++width;
    }
    previous = code;
  }
  if ((bit + 7) / 8 != data.size()) throw std::runtime_error("bytes left after the end code");
  return trace;
}

ParsedGif ParseGif(const std::vector<uint8_t>& f) {
  ParsedGif g;
  size_t pos = 0;
  auto need = [&](size_t n) {
    if (pos + n > f.size()) throw std::runtime_error("file too short");
  };
  auto byte = [&] {
    need(1);
    return f[pos++];
  };
  auto word = [&] {
    // Read in its own statement because the operands of | have no fixed order of evaluation.
    int lo = byte();
    return lo | (byte() << 8);
  };
  need(6);
  g.signature.assign(f.begin(), f.begin() + 6);
  pos = 6;
  g.screen_width = word();
  g.screen_height = word();
  g.screen_packed = byte();
  g.background = byte();
  g.aspect = byte();
  if (g.screen_packed & 0x80) throw std::runtime_error("unexpected global table");
  if (byte() != 0x2C) throw std::runtime_error("no image separator");
  g.left = word();
  g.top = word();
  g.width = word();
  g.height = word();
  g.image_packed = byte();
  if (!(g.image_packed & 0x80)) throw std::runtime_error("no local table");
  const int entries = 1 << ((g.image_packed & 7) + 1);
  need(3 * static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i, pos += 3) g.table.push_back({f[pos], f[pos + 1], f[pos + 2]});
  g.min_code_size = byte();
  for (;;) {
    const int n = byte();
    if (n == 0) break;
    need(n);
    g.block_lengths.push_back(n);
    g.data.insert(g.data.end(), f.begin() + static_cast<long>(pos), f.begin() + static_cast<long>(pos + n));
    pos += n;
  }
  if (byte() != 0x3B) throw std::runtime_error("no trailer after the block terminator");
  if (pos != f.size()) throw std::runtime_error("bytes after the trailer");
  g.lzw = DecodeLzw(g.data, g.min_code_size);
  if (g.lzw.pixels.size() != static_cast<size_t>(g.width) * g.height)
    throw std::runtime_error("pixel count differs from the frame size");
  return g;
}

}  // namespace ravlo::gif::test
