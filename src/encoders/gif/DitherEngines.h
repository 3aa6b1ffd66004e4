// The per-pixel mapping of the GIF colour reduction: one engine without error diffusion and six
// error-diffusion filters. All scan in a serpentine order (even rows left to right, odd rows right to
// left, the pattern mirrored) and carry each channel's error in 32-bit integers.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "encoders/Writers.h"
#include "encoders/gif/ColorLookup.h"

namespace ravlo::gif {

// The Nearest engine, and the base of the others.
class TDitherEngine {
 public:
  TDitherEngine(int width, TColorLookup& lookup) : lookup_(lookup), width_(width) {}
  virtual ~TDitherEngine() = default;
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  // Maps the pixel at the current column of the current row; the column moves on by the direction.
  virtual uint8_t QuantizePixel(uint8_t red, uint8_t green, uint8_t blue);
  // Called once after the last pixel of every row: the direction turns.
  virtual void StartNextRow();

  int Column() const { return column_; }
  int Direction() const { return direction_; }

 protected:
  // The lookup as Nearest does it: the entry's colour comes back through p, the column moves on.
  uint8_t LookUp(const int v[3], int p[3]);

  TColorLookup& lookup_;
  int width_;
  int direction_ = 1;
  int column_ = 0;
};

class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int width, TColorLookup& lookup);
  uint8_t QuantizePixel(uint8_t red, uint8_t green, uint8_t blue) override;
  void StartNextRow() override;

 private:
  void StartRow();

  std::vector<int32_t> errors_[3];  // width + 2 entries; column c at c + 1, guards at both ends
  int position_ = 0;
  int carry_[3] = {};
  int below_[3] = {};
  int below_previous_[3] = {};
};

// Error rows of width + 2 * guard entries per channel, the entry of column c at c + guard. Row 0 is the
// current row; StartNextRow zeroes it and moves it to the end.
class TErrorRows {
 public:
  TErrorRows(int rows, int width, int guard);
  int32_t* Row(int channel, int row) { return rows_[channel][row].data(); }
  void Rotate();
  int FirstPosition(int direction) const { return direction > 0 ? guard_ : width_ + guard_ - 1; }

 private:
  int width_, guard_;
  std::vector<std::vector<int32_t>> rows_[3];
};

// One share of a pixel's error: `weight` parts of it go `row` rows down (0: the current row) and `offset`
// columns ahead in the scan direction (negative: behind).
struct TDiffusionTap {
  int row;
  int offset;
  int weight;
};

// An error-diffusion filter as data: its shares and the divisor that the summed shares are divided by (with
// rounding halves up, toward zero for negative sums).
struct TDiffusionFilter {
  int divisor;
  std::vector<TDiffusionTap> taps;
};

// The filters of the list, by its algorithm (nullptr for Nearest and Floyd-Steinberg, which have engines of
// their own).
const TDiffusionFilter* DiffusionFilterOf(DitherAlgorithm algorithm);

// Every filter given by its shares: error rows as deep and guards as wide as its farthest share.
class TErrorDiffusionDitherer : public TDitherEngine {
 public:
  TErrorDiffusionDitherer(int width, TColorLookup& lookup, const TDiffusionFilter& filter);
  uint8_t QuantizePixel(uint8_t red, uint8_t green, uint8_t blue) override;
  void StartNextRow() override;

 private:
  const TDiffusionFilter& filter_;
  TErrorRows rows_;
  int position_;
};

std::unique_ptr<TDitherEngine> MakeDitherEngine(DitherAlgorithm algorithm, int width, TColorLookup& lookup);

}  // namespace ravlo::gif
