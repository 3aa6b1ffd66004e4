// The new size of the working image from the image size dialog's rule and the output format page.
#pragma once
#include "pipeline/Options.h"

namespace ravlo {

struct TargetSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const TargetSize&, const TargetSize&) = default;
};

// Pixels per centimetre of the centimetre and millimetre rules (about 72 pixels per inch).
constexpr long double kPixelsPerCentimetre = 28.4L;

// The target for an image of width x height (not both 0). Throws ConversionError for a size text that is
// not a strict integer and BatchError when no size rule is checked or the size does not fit an int.
TargetSize ComputeTargetSize(const Options& options, int width, int height);

// "Не увеличивать" is ticked and the image already fits inside the target: it keeps its size.
bool KeepsItsSize(const Options& options, int width, int height, const TargetSize& target);

}  // namespace ravlo
