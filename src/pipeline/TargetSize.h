// The resize step's reading of the options: the image size dialog's rule, "Не увеличивать", the quick
// reduction, the output format page (icons are 32 x 32), the filter and the sharpness, translated once into
// ResizeSettings; and the new size of the working image from them.
#pragma once
#include <optional>
#include <string>

#include "pipeline/Options.h"

namespace ravlo {

struct TargetSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const TargetSize&, const TargetSize&) = default;
};

// Pixels per centimetre of the centimetre and millimetre rules (about 72 pixels per inch).
constexpr long double kPixelsPerCentimetre = 28.4L;

// What the resize step needs of the options.
struct ResizeSettings {
  enum class Rule {
    None,         // no size rule is checked
    Exact,        // width x height (the WxH rule, and icons at 32 x 32)
    LongerSide,   // the longer side becomes `amount` pixels
    Percent,      // the longer side becomes `amount` percent of itself
    Centimetres,  // the longer side becomes `amount` cm at kPixelsPerCentimetre
    Millimetres,  // ... `amount` mm
  };
  Rule rule = Rule::None;
  int width = 0, height = 0;  // Exact
  int amount = 0;             // the other rules
  std::optional<std::string> unreadable;  // the chosen rule's text when it is not a strict integer
  bool no_enlarge = false;    // "Не увеличивать"
  bool fast = false;          // "Быстрое уменьшение (приблизительно)": see DraftReduction
  int filter = -1;            // the filter list's item: a kernel index, or -1 / kFilterCount for none
  int sharpness = 0;          // the sharpness the slider shows, 0..40 (0: none)
};

// The translation of the options; never fails (only the chosen rule's texts are read, and a text that is
// not a number is kept for the error of ComputeTargetSize).
ResizeSettings ResizeSettingsOf(const Options& options);

// The target for an image of width x height (not both 0). Throws ConversionError for a size text that is
// not a strict integer and BatchError when no size rule is checked or the size does not fit an int.
TargetSize ComputeTargetSize(const ResizeSettings& settings, int width, int height);
TargetSize ComputeTargetSize(const Options& options, int width, int height);

// "Не увеличивать" is ticked and the image already fits inside the target: it keeps its size.
bool KeepsItsSize(const ResizeSettings& settings, int width, int height, const TargetSize& target);

// "Быстрое уменьшение (приблизительно)" is ticked and the target is at most half the image on both axes: a
// JPEG is then decoded the library's quicker way (JpegRows::DecodeApproximately), and maybe reduced on load.
bool DraftApplies(const ResizeSettings& settings, int width, int height, const TargetSize& target);

// The quick reduction: the denominator d (1, 2, 4 or 8) at which a JPEG of width x height is decoded before
// its resize to `target`. 1 unless DraftApplies; otherwise the largest d whose decode, ceil(width / d) x
// ceil(height / d), stays at least kDraftMargin times the target on both axes. The margin is 2.5: the smallest that kept the
// benchmark's photographs, made 1024 pixels long and written as JPEG at quality 75, within 38 dB of the exact
// output (bench/README.md); at 2.25 a detailed photograph fell to 35 dB, mostly through the JPEG writer's
// rounding of the slightly different pixels.
inline constexpr int kDraftMarginNum = 5, kDraftMarginDen = 2;
int DraftReduction(const ResizeSettings& settings, int width, int height, const TargetSize& target);

}  // namespace ravlo
