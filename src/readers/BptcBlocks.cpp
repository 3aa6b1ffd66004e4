// BC7 and BC6H blocks, from the public description of the BPTC formats: a mode in the lowest bits picks
// the number of subsets, how the endpoints are stored and how many bits each index has; every field
// follows in a fixed order from the least significant bit of the 128-bit little-endian block.
#include "readers/BptcBlocks.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace ravlo {

namespace {

// Reads the block's bits in order, least significant first.
class BlockBits {
 public:
  explicit BlockBits(const uint8_t* block) { std::memcpy(bytes_, block, 16); }
  unsigned Bit(int i) const { return (bytes_[i >> 3] >> (i & 7)) & 1u; }
  unsigned Read(int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) v |= Bit(pos_++) << i;
    return v;
  }
  void Skip(int n) { pos_ += n; }

 private:
  uint8_t bytes_[16];
  int pos_ = 0;
};

// Which subset each of the 16 pixels belongs to, per partition number, for two and three subsets; and the
// anchor pixels of the second and third subsets, whose index is stored with one bit less.
constexpr char kPartitions2[64][17] = {
    "0011001100110011", "0001000100010001", "0111011101110111", "0001001100110111",
    "0000000100010011", "0011011101111111", "0001001101111111", "0000000100110111",
    "0000000000010011", "0011011111111111", "0000000101111111", "0000000000010111",
    "0001011111111111", "0000000011111111", "0000111111111111", "0000000000001111",
    "0000100011101111", "0111000100000000", "0000000010001110", "0111001100010000",
    "0011000100000000", "0000100011001110", "0000000010001100", "0111001100110001",
    "0011000100010000", "0000100010001100", "0110011001100110", "0011011001101100",
    "0001011111101000", "0000111111110000", "0111000110001110", "0011100110011100",
    "0101010101010101", "0000111100001111", "0101101001011010", "0011001111001100",
    "0011110000111100", "0101010110101010", "0110100101101001", "0101101010100101",
    "0111001111001110", "0001001111001000", "0011001001001100", "0011101111011100",
    "0110100110010110", "0011110011000011", "0110011010011001", "0000011001100000",
    "0100111001000000", "0010011100100000", "0000001001110010", "0000010011100100",
    "0110110010010011", "0011011011001001", "0110001110011100", "0011100111000110",
    "0110110011001001", "0110001100111001", "0111111010000001", "0001100011100111",
    "0000111100110011", "0011001111110000", "0010001011101110", "0100010001110111",
};

constexpr char kPartitions3[64][17] = {
    "0011001102212222", "0001001122112221", "0000200122112211", "0222002200110111",
    "0000000011221122", "0011001100220022", "0022002211111111", "0011001122112211",
    "0000000011112222", "0000111111112222", "0000111122222222", "0012001200120012",
    "0112011201120112", "0122012201220122", "0011011211221222", "0011200122002220",
    "0001001101121122", "0111001120012200", "0000112211221122", "0022002200221111",
    "0111011102220222", "0001000122212221", "0000001101220122", "0000110022102210",
    "0122012200110000", "0012001211222222", "0110122112210110", "0000011012211221",
    "0022110211020022", "0110011020022222", "0011012201220011", "0000200022112221",
    "0000000211221222", "0222002200120011", "0011001200220222", "0120012001200120",
    "0000111122220000", "0120120120120120", "0120201212010120", "0011220011220011",
    "0011112222000011", "0101010122222222", "0000000021212121", "0022112200221122",
    "0022001100220011", "0220122102201221", "0101222222220101", "0000212121212121",
    "0101010101012222", "0222011102220111", "0002111200021112", "0000211221122112",
    "0222011101110222", "0002111211120002", "0110011001102222", "0000000021122112",
    "0110011022222222", "0022001100110022", "0022112211220022", "0000000000002112",
    "0002000100020001", "0222122202221222", "0101222222222222", "0111201122012220",
};

constexpr uint8_t kAnchor2Of2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15,  2,  8,  2,  2,  8,  8, 15,  2,  8,  2,  2,  8,  8,  2,  2,
    15, 15,  6,  8,  2,  8, 15, 15,  2,  8,  2,  2,  2, 15, 15,  6,
     6,  2,  6,  8, 15, 15,  2,  2, 15, 15, 15, 15, 15,  2,  2, 15,
};

constexpr uint8_t kAnchor2Of3[64] = {
     3,  3, 15, 15,  8,  3, 15, 15,  8,  8,  6,  6,  6,  5,  3,  3,
     3,  3,  8, 15,  3,  3,  6, 10,  5,  8,  8,  6,  8,  5, 15, 15,
     8, 15,  3,  5,  6, 10,  8, 15, 15,  3, 15,  5, 15, 15, 15, 15,
     3, 15,  5,  5,  5,  8,  5, 10,  5, 10,  8, 13, 15, 12,  3,  3,
};

constexpr uint8_t kAnchor3Of3[64] = {
    15,  8,  8,  3, 15, 15,  3,  8, 15, 15, 15, 15, 15, 15, 15,  8,
    15,  8, 15,  3, 15,  8, 15,  8,  3, 15,  6, 10, 15, 15, 10,  8,
    15,  3, 15, 10, 10,  8,  9, 10,  6, 15,  8, 15,  3,  6,  6,  8,
    15,  3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,  3, 15, 15,  8,
};

// The interpolation weights (out of 64) of 2-, 3- and 4-bit indices.
constexpr uint8_t kWeights2[4] = {0, 21, 43, 64};
constexpr uint8_t kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr uint8_t kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

int Weight(int index_bits, unsigned index) {
  return index_bits == 2 ? kWeights2[index] : index_bits == 3 ? kWeights3[index] : kWeights4[index];
}

int Subset(int subsets, unsigned partition, int pixel) {
  if (subsets == 2) return kPartitions2[partition][pixel] - '0';
  if (subsets == 3) return kPartitions3[partition][pixel] - '0';
  return 0;
}

bool IsAnchor(int subsets, unsigned partition, int pixel) {
  if (pixel == 0) return true;
  if (subsets == 2) return pixel == kAnchor2Of2[partition];
  if (subsets == 3) return pixel == kAnchor2Of3[partition] || pixel == kAnchor3Of3[partition];
  return false;
}

// Reads 16 indices of `bits` bits each, the anchors with one bit less.
void ReadIndices(BlockBits& in, int bits, int subsets, unsigned partition, unsigned out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = in.Read(bits - (IsAnchor(subsets, partition, i) ? 1 : 0));
}

// ---- BC7

struct Bc7Mode {
  int subsets, partition_bits, rotation_bits, selector_bits, colour_bits, alpha_bits;
  int endpoint_pbits, shared_pbits, index_bits, index2_bits;
};

constexpr Bc7Mode kBc7Modes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

// Every mode's fields fill the 128 bits exactly (the mode's own bits are mode + 1).
constexpr bool Bc7ModesFill128Bits() {
  for (int i = 0; i < 8; ++i) {
    const Bc7Mode& m = kBc7Modes[i];
    const int ends = 2 * m.subsets;
    const int total = i + 1 + m.partition_bits + m.rotation_bits + m.selector_bits + ends * 3 * m.colour_bits +
                      ends * m.alpha_bits + ends * m.endpoint_pbits + m.subsets * m.shared_pbits +
                      16 * m.index_bits - m.subsets + (m.index2_bits ? 16 * m.index2_bits - 1 : 0);
    if (total != 128) return false;
  }
  return true;
}
static_assert(Bc7ModesFill128Bits());

// A value of `bits` bits (4 to 8) widened to 8 by repeating its top bits below it.
unsigned Widen(unsigned v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); }

}  // namespace

void DecodeBc7Block(const uint8_t block[16], uint8_t rgba[16][4]) {
  BlockBits in(block);
  int mode = 0;
  while (mode < 8 && !in.Read(1)) ++mode;
  if (mode == 8) {
    std::memset(rgba, 0, 64);
    return;
  }
  const Bc7Mode& m = kBc7Modes[mode];
  const unsigned partition = in.Read(m.partition_bits);
  const unsigned rotation = in.Read(m.rotation_bits);
  const unsigned selector = in.Read(m.selector_bits);

  // Endpoints [subset][end][channel]: each channel for every endpoint in turn, then alpha.
  unsigned ends[3][2][4] = {};
  for (int c = 0; c < 3; ++c)
    for (int s = 0; s < m.subsets; ++s)
      for (int e = 0; e < 2; ++e) ends[s][e][c] = in.Read(m.colour_bits);
  for (int s = 0; s < m.subsets && m.alpha_bits; ++s)
    for (int e = 0; e < 2; ++e) ends[s][e][3] = in.Read(m.alpha_bits);
  int colour_bits = m.colour_bits, alpha_bits = m.alpha_bits;
  if (m.endpoint_pbits || m.shared_pbits) {
    unsigned p[3][2] = {};
    for (int s = 0; s < m.subsets; ++s) {
      if (m.endpoint_pbits) {
        p[s][0] = in.Read(1);
        p[s][1] = in.Read(1);
      } else {
        p[s][0] = p[s][1] = in.Read(1);
      }
    }
    // The p-bit is the lowest bit of every channel of its endpoint, alpha included when there is one.
    for (int s = 0; s < m.subsets; ++s)
      for (int e = 0; e < 2; ++e)
        for (int c = 0; c < 4; ++c) ends[s][e][c] = (ends[s][e][c] << 1) | p[s][e];
    ++colour_bits;
    if (alpha_bits) ++alpha_bits;
  }
  for (int s = 0; s < m.subsets; ++s) {
    for (int e = 0; e < 2; ++e) {
      for (int c = 0; c < 3; ++c) ends[s][e][c] = Widen(ends[s][e][c], colour_bits);
      ends[s][e][3] = alpha_bits ? Widen(ends[s][e][3], alpha_bits) : 255;
    }
  }

  unsigned index[16], index2[16];
  ReadIndices(in, m.index_bits, m.subsets, partition, index);
  if (m.index2_bits) ReadIndices(in, m.index2_bits, 1, 0, index2);

  for (int i = 0; i < 16; ++i) {
    const int s = Subset(m.subsets, partition, i);
    // With a second index set, colour takes the first and alpha the second, or the other way round when
    // the selector bit is set.
    unsigned ci = index[i], ai = index[i];
    int cbits = m.index_bits, abits = m.index_bits;
    if (m.index2_bits) {
      if (selector) {
        ci = index2[i], cbits = m.index2_bits;
      } else {
        ai = index2[i], abits = m.index2_bits;
      }
    }
    const int cw = Weight(cbits, ci), aw = Weight(abits, ai);
    unsigned px[4];
    for (int c = 0; c < 4; ++c) {
      const int w = c == 3 ? aw : cw;
      px[c] = ((64 - w) * ends[s][0][c] + w * ends[s][1][c] + 32) >> 6;
    }
    if (rotation) std::swap(px[3], px[rotation - 1]);
    for (int c = 0; c < 4; ++c) rgba[i][c] = static_cast<uint8_t>(px[c]);
  }
}

namespace {

// ---- BC6H

struct Bc6hMode {
  unsigned number;  // the mode bits: 2 of them for modes 0 and 1, else 5
  bool transformed;  // endpoints after the first are stored as differences from it
  bool two_subsets;
  int endpoint_bits;
  int delta_bits[3];  // red, green, blue bits of the other endpoints
  // Where each header bit goes, lowest first: v[a:b] takes |a - b| + 1 bits into v's bits b, b -/+ 1, ... a
  // (so v[10:15] fills bit 15 first). rN, gN, bN are endpoint N's channels; m is the mode.
  const char* layout;
};

constexpr Bc6hMode kBc6hModes[14] = {
    {0, true, true, 10, {5, 5, 5},
     "m[1:0],g2[4],b2[4],b3[4],r0[9:0],g0[9:0],b0[9:0],r1[4:0],g3[4],g2[3:0],g1[4:0],b3[0],g3[3:0],b1[4:0],"
     "b3[1],b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]"},
    {1, true, true, 7, {6, 6, 6},
     "m[1:0],g2[5],g3[4],g3[5],r0[6:0],b3[0],b3[1],b2[4],g0[6:0],b2[5],b3[2],g2[4],b0[6:0],b3[3],b3[5],b3[4],"
     "r1[5:0],g2[3:0],g1[5:0],g3[3:0],b1[5:0],b2[3:0],r2[5:0],r3[5:0]"},
    {2, true, true, 11, {5, 4, 4},
     "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[4:0],r0[10],g2[3:0],g1[3:0],g0[10],b3[0],g3[3:0],b1[3:0],b0[10],b3[1],"
     "b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]"},
    {6, true, true, 11, {4, 5, 4},
     "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[3:0],r0[10],g3[4],g2[3:0],g1[4:0],g0[10],g3[3:0],b1[3:0],b0[10],b3[1],"
     "b2[3:0],r2[3:0],b3[0],b3[2],r3[3:0],g2[4],b3[3]"},
    {10, true, true, 11, {4, 4, 5},
     "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[3:0],r0[10],b2[4],g2[3:0],g1[3:0],g0[10],b3[0],g3[3:0],b1[4:0],b0[10],"
     "b2[3:0],r2[3:0],b3[1],b3[2],r3[3:0],b3[4],b3[3]"},
    {14, true, true, 9, {5, 5, 5},
     "m[4:0],r0[8:0],b2[4],g0[8:0],g2[4],b0[8:0],b3[4],r1[4:0],g3[4],g2[3:0],g1[4:0],b3[0],g3[3:0],b1[4:0],"
     "b3[1],b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]"},
    {18, true, true, 8, {6, 5, 5},
     "m[4:0],r0[7:0],g3[4],b2[4],g0[7:0],b3[2],g2[4],b0[7:0],b3[3],b3[4],r1[5:0],g2[3:0],g1[4:0],b3[0],g3[3:0],"
     "b1[4:0],b3[1],b2[3:0],r2[5:0],r3[5:0]"},
    {22, true, true, 8, {5, 6, 5},
     "m[4:0],r0[7:0],b3[0],b2[4],g0[7:0],g2[5],g2[4],b0[7:0],g3[5],b3[4],r1[4:0],g3[4],g2[3:0],g1[5:0],g3[3:0],"
     "b1[4:0],b3[1],b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]"},
    {26, true, true, 8, {5, 5, 6},
     "m[4:0],r0[7:0],b3[1],b2[4],g0[7:0],b2[5],g2[4],b0[7:0],b3[5],b3[4],r1[4:0],g3[4],g2[3:0],g1[4:0],b3[0],"
     "g3[3:0],b1[5:0],b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]"},
    {30, false, true, 6, {6, 6, 6},
     "m[4:0],r0[5:0],g3[4],b3[0],b3[1],b2[4],g0[5:0],g2[5],b2[5],b3[2],g2[4],b0[5:0],g3[5],b3[3],b3[5],b3[4],"
     "r1[5:0],g2[3:0],g1[5:0],g3[3:0],b1[5:0],b2[3:0],r2[5:0],r3[5:0]"},
    {3, false, false, 10, {10, 10, 10}, "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[9:0],g1[9:0],b1[9:0]"},
    {7, true, false, 11, {9, 9, 9},
     "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[8:0],r0[10],g1[8:0],g0[10],b1[8:0],b0[10]"},
    {11, true, false, 12, {8, 8, 8},
     "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[7:0],r0[10:11],g1[7:0],g0[10:11],b1[7:0],b0[10:11]"},
    {15, true, false, 16, {4, 4, 4},
     "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[3:0],r0[10:15],g1[3:0],g0[10:15],b1[3:0],b0[10:15]"},
};

// A header bit's destination: value channel * 4 + endpoint, or -1 for a mode bit.
struct HeaderBit {
  int8_t value = -1;
  int8_t bit = 0;
};
struct Header {
  std::array<HeaderBit, 82> bits{};
  int count = 0;
};

constexpr int ParseNumber(const char*& p) {
  int n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
  return n;
}

constexpr Header ParseLayout(const char* p) {
  Header h;
  while (*p) {
    const char name = *p++;
    int value = -1;
    if (name != 'm') value = (name == 'r' ? 0 : name == 'g' ? 1 : 2) * 4 + (*p++ - '0');
    ++p;  // [
    const int a = ParseNumber(p);
    int b = a;
    if (*p == ':') b = ParseNumber(++p);
    ++p;  // ]
    if (*p == ',') ++p;
    const int step = a >= b ? 1 : -1;
    for (int k = b;; k += step) {
      h.bits[h.count++] = {static_cast<int8_t>(value), static_cast<int8_t>(k)};
      if (k == a) break;
    }
  }
  return h;
}

constexpr std::array<Header, 14> kBc6hHeaders = [] {
  std::array<Header, 14> t{};
  for (int i = 0; i < 14; ++i) t[i] = ParseLayout(kBc6hModes[i].layout);
  return t;
}();

// Every two-subset header is 77 bits and leaves 5 partition bits and 46 index bits; a one-subset header is
// 65 bits and leaves 63 index bits.
constexpr bool HeadersFill128Bits() {
  for (int i = 0; i < 14; ++i)
    if (kBc6hHeaders[i].count != (kBc6hModes[i].two_subsets ? 77 : 65)) return false;
  return true;
}
static_assert(HeadersFill128Bits());

int SignExtend(int v, int bits) {
  const unsigned m = 1u << (bits - 1);
  const unsigned x = static_cast<unsigned>(v) & ((1u << bits) - 1);
  return static_cast<int>((x ^ m) - m);
}

// An endpoint of `bits` bits spread over the 16-bit range the interpolation works in.
int Unquantise(int x, int bits, bool is_signed) {
  if (!is_signed) {
    if (bits >= 15 || x == 0) return x;
    if (x == (1 << bits) - 1) return 0xFFFF;
    return ((x << 15) + 0x4000) >> (bits - 1);
  }
  if (bits >= 16) return x;
  const bool negative = x < 0;
  if (negative) x = -x;
  int q;
  if (x == 0) q = 0;
  else if (x >= (1 << (bits - 1)) - 1) q = 0x7FFF;
  else q = ((x << 15) + 0x4000) >> (bits - 1);
  return negative ? -q : q;
}

// The interpolated value scaled to the half float's bit pattern.
uint16_t FinishUnquantise(int v, bool is_signed) {
  if (!is_signed) return static_cast<uint16_t>((v * 31) >> 6);
  if (v < 0) return static_cast<uint16_t>(0x8000 | (((-v) * 31) >> 5));
  return static_cast<uint16_t>((v * 31) >> 5);
}

}  // namespace

void DecodeBc6hBlock(const uint8_t block[16], bool is_signed, uint16_t rgb[16][3]) {
  BlockBits in(block);
  const unsigned low2 = block[0] & 3u;
  const unsigned number = low2 < 2 ? low2 : block[0] & 31u;
  int mode = 0;
  while (mode < 14 && kBc6hModes[mode].number != number) ++mode;
  if (mode == 14) {  // reserved
    std::memset(rgb, 0, 16 * 3 * sizeof(uint16_t));
    return;
  }
  const Bc6hMode& m = kBc6hModes[mode];
  const Header& h = kBc6hHeaders[mode];

  int ends[4][3] = {};  // endpoint, channel
  for (int i = 0; i < h.count; ++i) {
    const HeaderBit hb = h.bits[i];
    if (hb.value >= 0) ends[hb.value & 3][hb.value >> 2] |= static_cast<int>(in.Bit(i) << hb.bit);
  }
  in.Skip(h.count);
  const int subsets = m.two_subsets ? 2 : 1;
  const unsigned partition = m.two_subsets ? in.Read(5) : 0;
  const int index_bits = m.two_subsets ? 3 : 4;
  unsigned index[16];
  ReadIndices(in, index_bits, subsets, partition, index);

  const int count = 2 * subsets;
  for (int c = 0; c < 3; ++c) {
    if (is_signed) ends[0][c] = SignExtend(ends[0][c], m.endpoint_bits);
    for (int e = 1; e < count; ++e) {
      if (is_signed || m.transformed) ends[e][c] = SignExtend(ends[e][c], m.delta_bits[c]);
      if (m.transformed) {
        ends[e][c] = (ends[0][c] + ends[e][c]) & ((1 << m.endpoint_bits) - 1);
        if (is_signed) ends[e][c] = SignExtend(ends[e][c], m.endpoint_bits);
      }
    }
    for (int e = 0; e < count; ++e) ends[e][c] = Unquantise(ends[e][c], m.endpoint_bits, is_signed);
  }

  for (int i = 0; i < 16; ++i) {
    const int s = Subset(subsets, partition, i);
    const int w = Weight(index_bits, index[i]);
    for (int c = 0; c < 3; ++c) {
      const int v = (ends[2 * s][c] * (64 - w) + ends[2 * s + 1][c] * w + 32) >> 6;
      rgb[i][c] = FinishUnquantise(v, is_signed);
    }
  }
}

float HalfToFloat(uint16_t half) {
  const uint32_t sign = uint32_t(half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 31u, mantissa = half & 0x3FFu;
  uint32_t bits;
  if (exponent == 31) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;
  } else {  // subnormal: mantissa x 2^-24
    const float v = static_cast<float>(mantissa) * (1.0f / 16777216.0f);
    return sign ? -v : v;
  }
  return std::bit_cast<float>(bits);
}

}  // namespace ravlo
