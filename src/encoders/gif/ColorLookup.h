// The GIF palettes and the colour lookups that map a wanted colour to one of their entries.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "encoders/Writers.h"
#include "platform/Palette.h"

namespace ravlo::gif {

// The 216-colour cube: entry 36r + 6g + b is (51r, 51g, 51b), red slowest.
const Palette& NetscapePalette216();
// The four greys 0, 128, 192, 255.
const Palette& WindowsGrey4();
// The fixed palette of a kind (every kind but the optimised one, which depends on the image).
const Palette& FixedPalette(PaletteKind kind);

// Maps a colour to a palette index and reports the colour of that entry.
class TColorLookup {
 public:
  explicit TColorLookup(int colour_count) : colour_count_(colour_count) {}
  virtual ~TColorLookup() = default;
  TColorLookup(const TColorLookup&) = delete;
  TColorLookup& operator=(const TColorLookup&) = delete;

  virtual uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& out_red, uint8_t& out_green,
                               uint8_t& out_blue) = 0;
  int ColourCount() const { return colour_count_; }

 private:
  int colour_count_;
};

// The platform's nearest entry (NearestPaletteIndex: smallest squared distance, lowest index on ties).
// Each 16 x 16 x 16 cell of the colour cube remembers the few entries that can be nearest to any colour
// inside it, so a pixel is compared with those only; the answer is the same as a full search.
class TSlowColorLookup : public TColorLookup {
 public:
  explicit TSlowColorLookup(const Palette& palette);
  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& out_red, uint8_t& out_green,
                       uint8_t& out_blue) override;

 private:
  struct Candidate {
    int least;  // the entry's least squared distance to the cell
    uint8_t index;
  };
  const std::vector<Candidate>& Candidates(int cell);

  static constexpr int kMemoBits = 15;

  Palette entries_;
  std::vector<std::vector<Candidate>> cells_;
  std::vector<bool> cell_ready_;
  // The last answer for each of 2^15 hashed colours (a key of all ones is no colour).
  std::vector<uint32_t> memo_key_;
  std::vector<uint8_t> memo_index_;
};

// The 216-colour cube: per channel q = (v + 3) div 51.
class TNetscapeColorLookup : public TColorLookup {
 public:
  TNetscapeColorLookup() : TColorLookup(216) {}
  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& out_red, uint8_t& out_green,
                       uint8_t& out_blue) override;
};

// 256 greys: y = (77 red + 150 green + 29 blue) >> 8.
class TGrayScaleLookup : public TColorLookup {
 public:
  TGrayScaleLookup() : TColorLookup(256) {}
  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& out_red, uint8_t& out_green,
                       uint8_t& out_blue) override;
};

// Black and white: white when 77 red + 150 green + 29 blue exceeds 32512.
class TMonochromeLookup : public TColorLookup {
 public:
  TMonochromeLookup() : TColorLookup(2) {}
  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& out_red, uint8_t& out_green,
                       uint8_t& out_blue) override;
};

// The lookup that belongs to a palette kind, built over that kind's palette.
std::unique_ptr<TColorLookup> MakeColorLookup(PaletteKind kind, const Palette& palette);

}  // namespace ravlo::gif
