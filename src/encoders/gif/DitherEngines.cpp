#include "encoders/gif/DitherEngines.h"

#include <algorithm>

#include "platform/Error.h"

namespace ravlo::gif {

namespace {
int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
}  // namespace

// ---- Nearest ----

uint8_t TDitherEngine::QuantizePixel(uint8_t red, uint8_t green, uint8_t blue) {
  const int v[3] = {red, green, blue};
  int p[3];
  return LookUp(v, p);
}

void TDitherEngine::StartNextRow() {
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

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
  for (int c = 0; c < 3; ++c) v[c] = Clamp255(x[c] + (carry_[c] + errors_[c][position_ + direction_] + 8) / 16);
  const uint8_t index = LookUp(v, p);
  for (int c = 0; c < 3; ++c) {
    const int e = v[c] - p[c];
    errors_[c][position_] = below_previous_[c] + 3 * e;  // finished: the column behind
    below_previous_[c] = below_[c] + 5 * e;
    below_[c] = e;
    carry_[c] = 7 * e;
  }
  position_ += direction_;
  return index;
}

void TFloydSteinbergDitherer::StartNextRow() {
  for (int c = 0; c < 3; ++c) errors_[c][position_] = below_previous_[c];  // the last column of the row
  TDitherEngine::StartNextRow();
  StartRow();
}

// ---- error rows ----

TErrorRows::TErrorRows(int rows, int width, int guard) : width_(width), guard_(guard) {
  for (auto& channel : rows_)
    channel.assign(static_cast<size_t>(rows), std::vector<int32_t>(static_cast<size_t>(width) + 2 * guard, 0));
}

void TErrorRows::Rotate() {
  for (auto& channel : rows_) {
    std::fill(channel.front().begin(), channel.front().end(), 0);
    std::rotate(channel.begin(), channel.begin() + 1, channel.end());
  }
}

// ---- the two-rows-down family ----

T5by3Ditherer::T5by3Ditherer(int width, TColorLookup& lookup, int divisor)
    : TDitherEngine(width, lookup), rows_(3, width, 2), divisor_(divisor), position_(rows_.FirstPosition(1)) {}

uint8_t T5by3Ditherer::QuantizePixel(uint8_t red, uint8_t green, uint8_t blue) {
  const int x[3] = {red, green, blue};
  const int half = divisor_ / 2;
  int v[3], p[3];
  for (int c = 0; c < 3; ++c) v[c] = Clamp255(x[c] + (rows_.Row(c, 0)[position_] + half) / divisor_);
  const uint8_t index = LookUp(v, p);
  for (int c = 0; c < 3; ++c) {
    const int e = v[c] - p[c];
    if (e != 0) SpreadError(rows_.Row(c, 0), rows_.Row(c, 1), rows_.Row(c, 2), position_, e);
  }
  position_ += direction_;
  return index;
}

void T5by3Ditherer::StartNextRow() {
  rows_.Rotate();
  TDitherEngine::StartNextRow();
  d_ = direction_;
  d2_ = 2 * direction_;
  position_ = rows_.FirstPosition(direction_);
}

void TStuckiDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int p, int e) {
  row0[p + d_] += 8 * e;
  row0[p + d2_] += 4 * e;
  row1[p - d2_] += 2 * e;
  row1[p - d_] += 4 * e;
  row1[p] += 8 * e;
  row1[p + d_] += 4 * e;
  row1[p + d2_] += 2 * e;
  row2[p - d2_] += e;
  row2[p - d_] += 2 * e;
  row2[p] += 4 * e;
  row2[p + d_] += 2 * e;
  row2[p + d2_] += e;
}

void TSierraDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int p, int e) {
  row0[p + d_] += 5 * e;
  row0[p + d2_] += 3 * e;
  row1[p - d2_] += 2 * e;
  row1[p - d_] += 4 * e;
  row1[p] += 5 * e;
  row1[p + d_] += 4 * e;
  row1[p + d2_] += 2 * e;
  row2[p - d_] += 2 * e;
  row2[p] += 3 * e;
  row2[p + d_] += 2 * e;
}

void TJaJuNiDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int p, int e) {
  row0[p + d_] += 7 * e;
  row0[p + d2_] += 5 * e;
  row1[p - d2_] += 3 * e;
  row1[p - d_] += 5 * e;
  row1[p] += 7 * e;
  row1[p + d_] += 5 * e;
  row1[p + d2_] += 3 * e;
  row2[p - d2_] += e;
  row2[p - d_] += 3 * e;
  row2[p] += 5 * e;
  row2[p + d_] += 3 * e;
  row2[p + d2_] += e;
}

// ---- Stevenson-Arche ----

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), rows_(4, width, 3), position_(rows_.FirstPosition(1)) {}

uint8_t TSteveArcheDitherer::QuantizePixel(uint8_t red, uint8_t green, uint8_t blue) {
  const int x[3] = {red, green, blue};
  int v[3], p[3];
  for (int c = 0; c < 3; ++c) v[c] = Clamp255(x[c] + (rows_.Row(c, 0)[position_] + 100) / 200);
  const uint8_t index = LookUp(v, p);
  const int q = position_;
  for (int c = 0; c < 3; ++c) {
    const int e = v[c] - p[c];
    if (e == 0) continue;
    int32_t* row0 = rows_.Row(c, 0);
    int32_t* row1 = rows_.Row(c, 1);
    int32_t* row2 = rows_.Row(c, 2);
    int32_t* row3 = rows_.Row(c, 3);
    row0[q + d2_] += 32 * e;
    row1[q - d3_] += 12 * e;
    row1[q - d_] += 26 * e;
    row1[q + d_] += 30 * e;
    row1[q + d3_] += 16 * e;
    row2[q - d2_] += 12 * e;
    row2[q] += 26 * e;
    row2[q + d2_] += 12 * e;
    row3[q - d3_] += 5 * e;
    row3[q - d_] += 12 * e;
    row3[q + d_] += 12 * e;
    row3[q + d3_] += 5 * e;
  }
  position_ += direction_;
  return index;
}

void TSteveArcheDitherer::StartNextRow() {
  rows_.Rotate();
  TDitherEngine::StartNextRow();
  d_ = direction_;
  d2_ = 2 * direction_;
  d3_ = 3 * direction_;
  position_ = rows_.FirstPosition(direction_);
}

// ---- Burkes ----

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), rows_(2, width, 2), position_(rows_.FirstPosition(1)) {}

uint8_t TBurkesDitherer::QuantizePixel(uint8_t red, uint8_t green, uint8_t blue) {
  const int x[3] = {red, green, blue};
  int v[3], p[3];
  for (int c = 0; c < 3; ++c) v[c] = Clamp255(x[c] + (rows_.Row(c, 0)[position_] + 16) / 32);
  const uint8_t index = LookUp(v, p);
  const int q = position_;
  for (int c = 0; c < 3; ++c) {
    const int e = v[c] - p[c];
    if (e == 0) continue;
    int32_t* row0 = rows_.Row(c, 0);
    int32_t* row1 = rows_.Row(c, 1);
    row0[q + d_] += 8 * e;
    row0[q + d2_] += 4 * e;
    row1[q - d2_] += 2 * e;
    row1[q - d_] += 4 * e;
    row1[q] += 8 * e;
    row1[q + d_] += 4 * e;
    row1[q + d2_] += 2 * e;
  }
  position_ += direction_;
  return index;
}

void TBurkesDitherer::StartNextRow() {
  rows_.Rotate();
  TDitherEngine::StartNextRow();
  d_ = direction_;
  d2_ = 2 * direction_;
  position_ = rows_.FirstPosition(direction_);
}

std::unique_ptr<TDitherEngine> MakeDitherEngine(DitherAlgorithm algorithm, int width, TColorLookup& lookup) {
  switch (algorithm) {
    case DitherAlgorithm::Nearest: return std::make_unique<TDitherEngine>(width, lookup);
    case DitherAlgorithm::FloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case DitherAlgorithm::Stucki: return std::make_unique<TStuckiDitherer>(width, lookup);
    case DitherAlgorithm::Sierra: return std::make_unique<TSierraDitherer>(width, lookup);
    case DitherAlgorithm::JarvisJudiceNinke: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case DitherAlgorithm::StevensonArche: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case DitherAlgorithm::Burkes: return std::make_unique<TBurkesDitherer>(width, lookup);
  }
  throw ImageError("unknown GIF dither algorithm " + std::to_string(static_cast<int>(algorithm)));
}

}  // namespace ravlo::gif
