/*
 * Maps pixels to palette indices while spreading each pixel's colour error over neighbours not yet
 * coded. The base engine only looks colours up and keeps the scan column and direction; the others
 * add the gathered error first, clamp, look up, and share out what remains. Errors are stored
 * undivided, multiplied by their weights, and divided only when a pixel uses them. Pixels must
 * arrive in scan order with StartNextRow after each row, since direction and error storage change
 * there.
 */
#include "encoders/gif/DitherEngines.h"

#include <algorithm>

#include "platform/Error.h"

namespace ravlo::gif {

namespace {
// LookUp narrows its input to bytes, so without this limit a sum of 260 would wrap to 4.
int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
}  // namespace

// ---- Nearest ----

uint8_t TDitherEngine::QuantizePixel(uint8_t red, uint8_t green, uint8_t blue) {
  const int v[3] = {red, green, blue};
  int p[3];
  return LookUp(v, p);
}

// The direction turns first, and the new one decides the starting edge: column 0 going right,
// width - 1 going left.
void TDitherEngine::StartNextRow() {
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

// Besides the lookup this advances the column, so an engine must call it exactly once per pixel.
// The entry's colour is returned as ints so that the caller's differences can be negative.
uint8_t TDitherEngine::LookUp(const int v[3], int p[3]) {
  uint8_t r, g, b;
  const uint8_t index = lookup_.NearestIndex(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                                             static_cast<uint8_t>(v[2]), r, g, b);
  p[0] = r;
  p[1] = g;
  p[2] = b;
  column_ += direction_;
  return index;
}

// ---- Floyd-Steinberg ----
// Weights in sixteenths: 7 ahead in the row; 3 behind, 5 below and 1 ahead on the next row. One error
// row per channel holds the next row's sums; the shares of the current row travel in running values.

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup) : TDitherEngine(width, lookup) {
  // Pixels use entries 1..width. The extra entry at each end takes shares that fall outside the
  // image, which saves a test for the edges.
  for (auto& row : errors_) row.assign(static_cast<size_t>(width) + 2, 0);
  StartRow();
}

void TFloydSteinbergDitherer::StartRow() {
  position_ = direction_ > 0 ? 0 : width_ + 1;  // the guard entry before the first pixel of the scan
  for (int c = 0; c < 3; ++c) carry_[c] = below_[c] = below_previous_[c] = 0;
}

uint8_t TFloydSteinbergDitherer::QuantizePixel(uint8_t red, uint8_t green, uint8_t blue) {
  const int x[3] = {red, green, blue};
  int v[3], p[3];
  // The pixel's own entry is one step ahead of position_. Adding 8 rounds positive sums: an error
  // of 10 behind it carries 70, and 78 / 16 gives 4. Division truncates toward zero, so -70 gives
  // -62 / 16 = -3.
  for (int c = 0; c < 3; ++c) v[c] = Clamp255(x[c] + (carry_[c] + errors_[c][position_ + direction_] + 8) / 16);
  const uint8_t index = LookUp(v, p);
  for (int c = 0; c < 3; ++c) {
    const int e = v[c] - p[c];
    // One row is enough because the entry behind has already been read for this row and can take
    // the next row's sum. That sum has three parts: 1 from the pixel two back, 5 from the one just
    // passed and 3 from this one. An error of 16 thus leaves 112 ahead, 48 behind, 80 below and 16
    // below ahead, 256 in all.
    errors_[c][position_] = below_previous_[c] + 3 * e;  // finished: the column behind
    below_previous_[c] = below_[c] + 5 * e;
    below_[c] = e;
    carry_[c] = 7 * e;
  }
  position_ += direction_;
  return index;
}

void TFloydSteinbergDitherer::StartNextRow() {
  // No later pixel completes this column, so its sum is stored here, before StartRow clears the
  // running values. The share beyond the edge is dropped.
  for (int c = 0; c < 3; ++c) errors_[c][position_] = below_previous_[c];  // the last column of the row
  TDitherEngine::StartNextRow();
  StartRow();
}

// ---- error rows ----

TErrorRows::TErrorRows(int rows, int width, int guard) : width_(width), guard_(guard) {
  for (auto& channel : rows_)
    channel.assign(static_cast<size_t>(rows), std::vector<int32_t>(static_cast<size_t>(width) + 2 * guard, 0));
}

// The used row is cleared and becomes the farthest one, while each of the others moves one row
// closer to the scan.
void TErrorRows::Rotate() {
  for (auto& channel : rows_) {
    std::fill(channel.front().begin(), channel.front().end(), 0);
    std::rotate(channel.begin(), channel.begin() + 1, channel.end());
  }
}

// ---- the filters given by their shares ----

namespace {

// The buffer needs the current row and as many below it as the filter reaches: 4 for
// kStevensonArche, 2 for kBurkes.
int Rows(const TDiffusionFilter& f) {
  int rows = 1;
  for (const TDiffusionTap& t : f.taps) rows = std::max(rows, t.row + 1);
  return rows;
}

// The widest sideways reach sets the margin, so a tap from an edge pixel still lands inside the
// buffer: 3 entries for kStevensonArche, 2 for the other filters.
int Guard(const TDiffusionFilter& f) {
  int guard = 1;
  for (const TDiffusionTap& t : f.taps) guard = std::max(guard, t.offset < 0 ? -t.offset : t.offset);
  return guard;
}

}  // namespace

// Each tap gives row, offset and weight. Within a filter the weights add up to the divisor, so the
// whole error is shared out; an edited weight needs a matching divisor. The algorithms that have
// no such table give null.
const TDiffusionFilter* DiffusionFilterOf(DitherAlgorithm algorithm) {
  // Rows: the current one, then one and two (and three) rows down; offsets in scan direction.
  static const TDiffusionFilter kStucki{42,
                                       {{0, 1, 8}, {0, 2, 4},
                                        {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
                                        {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}}};
  static const TDiffusionFilter kSierra{32,
                                       {{0, 1, 5}, {0, 2, 3},
                                        {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
                                        {2, -1, 2}, {2, 0, 3}, {2, 1, 2}}};
  static const TDiffusionFilter kJarvisJudiceNinke{48,
                                                  {{0, 1, 7}, {0, 2, 5},
                                                   {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
                                                   {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}}};
  static const TDiffusionFilter kStevensonArche{200,
                                               {{0, 2, 32},
                                                {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
                                                {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
                                                {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}}};
  static const TDiffusionFilter kBurkes{32,
                                       {{0, 1, 8}, {0, 2, 4},
                                        {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}};
  switch (algorithm) {
    case DitherAlgorithm::Stucki: return &kStucki;
    case DitherAlgorithm::Sierra: return &kSierra;
    case DitherAlgorithm::JarvisJudiceNinke: return &kJarvisJudiceNinke;
    case DitherAlgorithm::StevensonArche: return &kStevensonArche;
    case DitherAlgorithm::Burkes: return &kBurkes;
    default: return nullptr;
  }
}

TErrorDiffusionDitherer::TErrorDiffusionDitherer(int width, TColorLookup& lookup, const TDiffusionFilter& filter)
    : TDitherEngine(width, lookup), filter_(filter), rows_(Rows(filter), width, Guard(filter)),
      position_(rows_.FirstPosition(1)) {}

uint8_t TErrorDiffusionDitherer::QuantizePixel(uint8_t red, uint8_t green, uint8_t blue) {
  const int x[3] = {red, green, blue};
  const int divisor = filter_.divisor, half = divisor / 2;
  int v[3], p[3];
  // Example with kStucki: an error of 10 in the pixel before adds 8 * 10 = 80, and (80 + 21) / 42
  // = 2 is added to the channel.
  for (int c = 0; c < 3; ++c) v[c] = Clamp255(x[c] + (rows_.Row(c, 0)[position_] + half) / divisor);
  const uint8_t index = LookUp(v, p);
  for (int c = 0; c < 3; ++c) {
    // The error is measured from the clamped value, so anything cut off at 0 or 255 isn't passed
    // on.
    const int e = v[c] - p[c];
    if (e == 0) continue;
    // Multiplying by the direction mirrors the filter on rows scanned right to left, so that
    // "ahead" still means pixels not yet coded.
    for (const TDiffusionTap& t : filter_.taps) rows_.Row(c, t.row)[position_ + t.offset * direction_] += t.weight * e;
  }
  position_ += direction_;
  return index;
}

// The starting position depends on the new direction, so it is set after the base class has turned
// the scan.
void TErrorDiffusionDitherer::StartNextRow() {
  rows_.Rotate();
  TDitherEngine::StartNextRow();
  position_ = rows_.FirstPosition(direction_);
}

std::unique_ptr<TDitherEngine> MakeDitherEngine(DitherAlgorithm algorithm, int width, TColorLookup& lookup) {
  switch (algorithm) {
    case DitherAlgorithm::Nearest: return std::make_unique<TDitherEngine>(width, lookup);
    case DitherAlgorithm::FloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    // An algorithm without a filter table leaves the switch and reaches the exception below.
    default:
      if (const TDiffusionFilter* filter = DiffusionFilterOf(algorithm))
        return std::make_unique<TErrorDiffusionDitherer>(width, lookup, *filter);
  }
  throw ImageError("unknown GIF dither algorithm " + std::to_string(static_cast<int>(algorithm)));
}

}  // namespace ravlo::gif
