// Resizing a 24-bit bitmap with one of the seven reconstruction filters: a horizontal pass scales every row,
// a vertical pass every column of that intermediate; weights are fixed-point integers (256 = 1.0), the
// samples are clamped to 0..255 after each pass. The results are the same bytes on every machine and for
// every number of threads.
#pragma once
#include <cstdint>
#include <memory>

#include "pixel/Filters.h"
#include "platform/Bitmap.h"

namespace ravlo {

// Resizes bitmap in place to new_width x new_height (zero allowed: the bitmap becomes empty) with the
// filter of the given index (0..6); radius 0 takes the filter's own. The bitmap ends as 24 bits per
// pixel. On failure it keeps its old contents and the ImageError propagates.
void StretchResample(int new_width, int new_height, int filter_index, float radius, TBitmap& bitmap);

// Fills the already sized 24-bit target from the 24-bit source. Does nothing when either has a side of 0.
void ResampleInto(FilterKernel kernel, float radius, const TBitmap& source, TBitmap& target);

// The same resize as StretchResample on a 24-bit source, fed strip by strip as the rows of the source
// arrive (top to bottom), so the full-size source never needs to exist: each strip is scaled across at
// once into the intermediate, and Finish runs the pass down it. The bytes are StretchResample's.
class StreamResample {
 public:
  // Throws ImageError when the sizes are beyond the limits. Both target sides must be above 0.
  StreamResample(int source_width, int source_height, int new_width, int new_height, int filter_index,
                  float radius = 0);
  ~StreamResample();
  StreamResample(const StreamResample&) = delete;
  StreamResample& operator=(const StreamResample&) = delete;

  static constexpr int kStripRows = 16;
  // Row r of the strip being filled: source_width blue, green, red triples.
  uint8_t* StripRow(int r);
  // Scales the strip's first `rows` rows (kStripRows but for the last strip) across.
  void PushStrip(int rows);
  // Once every source row was pushed: the resized bitmap (24 bits).
  TBitmap Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The threads one resize may use (default: the processor's cores). Results do not depend on it; a program
// that already runs one resize per core sets 1.
void SetPixelThreads(int threads);
int PixelThreads();

}  // namespace ravlo
