/*
 * Supplies the fixed GIF palettes and finds the palette index for a colour in one of two ways.
 * Palettes without a regular structure are searched through TSlowColorLookup, which narrows the
 * search to a short list per cell of the colour cube, built on first use, and remembers recent
 * answers. The cube, grey and black-and-white lookups compute the index from the channels and
 * never read a palette, so their formulas must agree with the entry order of the palette that goes
 * with them.
 */
#include "encoders/gif/ColorLookup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/Error.h"

namespace ravlo::gif {

const Palette& NetscapePalette216() {
  static const Palette p = [] {
    Palette cube;
    // The nesting order fixes the indices: TNetscapeColorLookup computes 36r + 6g + b without
    // looking here, so changing the loops would make its indices name other colours.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) cube.push_back({uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)});
    return cube;
  }();
  return p;
}

const Palette& WindowsGrey4() {
  static const Palette p = {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}};
  return p;
}

const Palette& FixedPalette(PaletteKind kind) {
  switch (kind) {
    case PaletteKind::SystemPalette20: return SystemPalette20();
    case PaletteKind::HalftonePalette256: return HalftonePalette();
    case PaletteKind::WindowsGrey4: return WindowsGrey4();
    case PaletteKind::BlackAndWhite: return BlackWhitePalette();
    case PaletteKind::GreyScale256: return GreyPalette256();
    case PaletteKind::Netscape216: return NetscapePalette216();
    // This palette depends on the image, so the request ends in the exception below.
    case PaletteKind::OptimizedWithSystem256: break;
  }
  throw ImageError("no fixed palette for GIF palette kind " + std::to_string(static_cast<int>(kind)));
}

// ---- the platform's nearest entry ----

namespace {
constexpr int kCellBits = 4;
// With 4 bits per channel a cell is 16 values wide and there are 16 * 16 * 16 = 4096 cells.
constexpr int kCellSide = 1 << (8 - kCellBits);
constexpr int kCells = 1 << (3 * kCellBits);

int Square(int v) { return v * v; }
}  // namespace

// Entries past 256 are dropped, since an index must fit in a byte. The base class is initialised
// first, which is why ColourCount() can already be used to copy the entries. The candidate lists
// start empty and are filled cell by cell when a colour needs them.
TSlowColorLookup::TSlowColorLookup(const Palette& palette)
    : TColorLookup(static_cast<int>(std::min<size_t>(palette.size(), 256))),
      entries_(palette.begin(), palette.begin() + ColourCount()),
      cells_(kCells),
      cell_ready_(kCells, false),
      memo_key_(size_t(1) << kMemoBits, 0xFFFFFFFFu),
      memo_index_(size_t(1) << kMemoBits, 0) {
  if (entries_.empty()) throw ImageError("empty GIF palette");
}

// An entry can be nearest to some colour of the cell only when its least distance to the cell is no more
// than the greatest distance from the cell to the entry that is closest in that worst case. The list
// holds those entries by their least distance, so a search can stop at the first one that lies farther
// than the best distance found; equal distances go to the lower index, as in a scan of the whole palette.
const std::vector<TSlowColorLookup::Candidate>& TSlowColorLookup::Candidates(int cell) {
  std::vector<Candidate>& list = cells_[cell];
  if (cell_ready_[cell]) return list;
  constexpr int mask = (1 << kCellBits) - 1;
  // The cell number holds four bits each of red, green and blue: cell 0x123 starts at (16, 32, 48)
  // and reaches 15 further in each channel.
  const int lo[3] = {((cell >> (2 * kCellBits)) & mask) * kCellSide, ((cell >> kCellBits) & mask) * kCellSide,
                     (cell & mask) * kCellSide};
  const int n = static_cast<int>(entries_.size());
  int least[256];
  int bound = INT_MAX;
  for (int i = 0; i < n; ++i) {
    const int v[3] = {entries_[i].r, entries_[i].g, entries_[i].b};
    // A channel inside the cell's range adds nothing to near. For the range 16..31, an entry value
    // of 10 adds 6 * 6 = 36 to near and 21 * 21 = 441 to far.
    int near = 0, far = 0;
    for (int c = 0; c < 3; ++c) {
      const int a = lo[c], b = lo[c] + kCellSide - 1;
      if (v[c] < a) near += Square(a - v[c]);
      else if (v[c] > b) near += Square(v[c] - b);
      far += Square(std::max(std::abs(v[c] - a), std::abs(v[c] - b)));
    }
    least[i] = near;
    // Wherever a colour lies in the cell, some entry is within this bound of it, so an entry whose
    // least distance is larger can neither win nor tie.
    bound = std::min(bound, far);
  }
  for (int i = 0; i < n; ++i)
    if (least[i] <= bound) list.push_back({least[i], static_cast<uint8_t>(i)});
  std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.least < b.least; });
  cell_ready_[cell] = true;
  return list;
}

uint8_t TSlowColorLookup::NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& out_red,
                                       uint8_t& out_green, uint8_t& out_blue) {
  // A key uses 24 bits, so it can't equal the all-ones value that marks an unused slot.
  const uint32_t key = red | (green << 8) | (uint32_t(blue) << 16);
  // The multiplication wraps at 32 bits and its top 15 bits choose the slot. Different colours may
  // share a slot, so the whole key is compared below, and a newer colour simply replaces the older
  // one.
  const uint32_t slot = (key * 2654435761u) >> (32 - kMemoBits);
  int best = 0;
  if (memo_key_[slot] == key) {
    best = memo_index_[slot];
  } else {
    // The top four bits of each channel name the cell: (200, 100, 50) gives 12, 6 and 3, which is
    // cell 12 * 256 + 6 * 16 + 3 = 3171.
    const int cell = ((red >> (8 - kCellBits)) << (2 * kCellBits)) | ((green >> (8 - kCellBits)) << kCellBits) |
                     (blue >> (8 - kCellBits));
    int best_d = INT_MAX;
    for (const Candidate& c : Candidates(cell)) {
      // The list is sorted by least distance, so nothing after this entry can be closer. An equal
      // value must still be examined, because it may tie with a lower index.
      if (c.least > best_d) break;
      const PaletteEntry& e = entries_[c.index];
      const int d = Square(e.r - red) + Square(e.g - green) + Square(e.b - blue);
      if (d < best_d || (d == best_d && c.index < best)) {
        best_d = d;
        best = c.index;
      }
    }
    memo_key_[slot] = key;
    memo_index_[slot] = static_cast<uint8_t>(best);
  }
  out_red = entries_[best].r;
  out_green = entries_[best].g;
  out_blue = entries_[best].b;
  return static_cast<uint8_t>(best);
}

// ---- the arithmetic lookups ----

uint8_t TNetscapeColorLookup::NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& out_red,
                                           uint8_t& out_green, uint8_t& out_blue) {
  // The offset is +3, not the +25 of rounding: 0..47 give level 0, 48..98 level 1, ..., 252..255 level 5.
  const int qr = (red + 3) / 51, qg = (green + 3) / 51, qb = (blue + 3) / 51;
  out_red = static_cast<uint8_t>(51 * qr);
  out_green = static_cast<uint8_t>(51 * qg);
  out_blue = static_cast<uint8_t>(51 * qb);
  // Example: (255, 100, 0) has levels 5, 2 and 0, so the index is 180 + 12 + 0 = 192 and the
  // colour is (255, 102, 0).
  return static_cast<uint8_t>(qb + 6 * qg + 36 * qr);
}

uint8_t TGrayScaleLookup::NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& out_red,
                                       uint8_t& out_green, uint8_t& out_blue) {
  // The weights add up to 256, so white stays 255 and the result always fits in a byte. Pure red
  // gives 19635 >> 8 = 76.
  const auto y = static_cast<uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
  out_red = out_green = out_blue = y;
  return y;
}

uint8_t TMonochromeLookup::NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& out_red,
                                        uint8_t& out_green, uint8_t& out_blue) {
  // The threshold is 127 * 256 and the comparison is strict: grey 127 gives exactly 32512 and
  // becomes black, grey 128 becomes white.
  const bool white = 77 * red + 150 * green + 29 * blue > 32512;
  out_red = out_green = out_blue = white ? 255 : 0;
  return white ? 1 : 0;
}

// The palette argument matters only to TSlowColorLookup, which copies its entries. For the other
// three the caller must pair the indices with the palette of the same kind.
std::unique_ptr<TColorLookup> MakeColorLookup(PaletteKind kind, const Palette& palette) {
  switch (kind) {
    case PaletteKind::BlackAndWhite: return std::make_unique<TMonochromeLookup>();
    case PaletteKind::GreyScale256: return std::make_unique<TGrayScaleLookup>();
    case PaletteKind::Netscape216: return std::make_unique<TNetscapeColorLookup>();
    case PaletteKind::SystemPalette20:
    case PaletteKind::HalftonePalette256:
    case PaletteKind::WindowsGrey4:
    case PaletteKind::OptimizedWithSystem256: return std::make_unique<TSlowColorLookup>(palette);
  }
  throw ImageError("unknown GIF palette kind " + std::to_string(static_cast<int>(kind)));
}

}  // namespace ravlo::gif
