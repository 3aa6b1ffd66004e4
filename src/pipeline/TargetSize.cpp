/*
 * Works out the size a picture is resized to. ResizeSettingsOf reduces the options to one rule
 * with its numbers, and ComputeTargetSize applies that rule to the source's width and height. The
 * remaining functions compare the computed target with the source, to choose a reduction for a
 * draft or to leave a small picture alone. A number that cannot be read is carried in the settings
 * and thrown only when the size is computed.
 */
#include "pipeline/TargetSize.h"

#include <cmath>
#include <cstdint>

#include "pipeline/BatchError.h"
#include "pipeline/Controls.h"
#include "pipeline/OutputFormats.h"

namespace ravlo {

namespace {

int RoundToInt(long double v) {
  const long double r = std::rint(v);  // halves to even
  // Written as a negated range test so that NaN fails too. A 0 x 0 image gets here with one, since
  // its longer side is a divisor.
  if (!(r >= INT32_MIN && r <= INT32_MAX)) throw BatchError("target size out of range");
  return static_cast<int>(r);
}

}  // namespace

ResizeSettings ResizeSettingsOf(const Options& o) {
  using R = ResizeSettings::Rule;
  ResizeSettings s;
  s.no_enlarge = o.RzCheckBoxNoEnlarge;
  s.fast = o.RzCheckBoxFast;
  s.filter = o.RzComboBoxFilter;
  static const ControlBinding& sharpness = *FindControl("RzChet");
  s.sharpness = o.RzChet + sharpness.shown_offset;
  // A field's number, or its text kept for the error.
  auto number = [&s](const std::string& text) {
    try {
      return StrToInt(text);
    } catch (const ConversionError&) {
      // Only the first bad text is kept: with both width and height unreadable, the error names
      // the width. ComputeTargetSize throws before it uses the 0 returned here.
      if (!s.unreadable) s.unreadable = text;
      return 0;
    }
  };
  // The icon page comes first and overrides whatever size rule is chosen.
  if (o.FormatPage == kPageIco) {
    s.rule = R::Exact;
    s.width = s.height = 32;
  } else if (o.RzChSizePol) {
    s.rule = R::Exact;
    s.width = number(o.RzEditWith);
    s.height = number(o.RzEditHight);
  } else if (o.RzChSizePix) {
    s.rule = R::LongerSide;
    s.amount = number(o.RzEditPix);
  } else if (o.RzChSizeProc) {
    s.rule = R::Percent;
    s.amount = number(o.RzEditProc);
  } else if (o.RzChSizeSm) {
    s.rule = R::Centimetres;
    s.amount = number(o.RzEditSm);
  } else if (o.RzChSizeMm) {
    s.rule = R::Millimetres;
    s.amount = number(o.RzEditMm);
  }
  return s;
}

TargetSize ComputeTargetSize(const ResizeSettings& s, int width, int height) {
  using R = ResizeSettings::Rule;
  if (s.unreadable) throw ConversionError(*s.unreadable);
  if (s.rule == R::None) throw BatchError("no size rule is chosen");
  // An exact size is returned as given, without keeping the proportions.
  if (s.rule == R::Exact) return {s.width, s.height};

  long double t;  // the new length of the longer side
  const long double longer = height > width ? height : width;
  switch (s.rule) {
    // Whole-number division drops the fraction: 50 % of 333 gives 166, not 166.5.
    case R::Percent: t = static_cast<long double>(static_cast<int64_t>(longer) * s.amount / 100); break;
    case R::Centimetres: t = kPixelsPerCentimetre * s.amount; break;
    case R::Millimetres: t = kPixelsPerCentimetre * s.amount / 10; break;
    default: t = s.amount; break;
  }
  const auto f = static_cast<double>(t / longer);
  // One factor serves both sides: 4000 x 3000 with a longer side of 800 gives 0.2 and so 800 x
  // 600. A thin picture can lose a side: 1000 x 1 at 10 % becomes 100 x 0.
  return {RoundToInt(static_cast<long double>(width) * f), RoundToInt(static_cast<long double>(height) * f)};
}

TargetSize ComputeTargetSize(const Options& o, int width, int height) {
  return ComputeTargetSize(ResizeSettingsOf(o), width, height);
}

// Both sides must shrink to half or less: 4000 x 3000 qualifies for 2000 x 1500 but not for 2001 x
// 1500. The doubling is done in 64 bits so that it cannot overflow.
bool DraftApplies(const ResizeSettings& s, int width, int height, const TargetSize& target) {
  return s.fast && target.width > 0 && target.height > 0 && 2 * int64_t(target.width) <= width &&
         2 * int64_t(target.height) <= height;
}

int DraftReduction(const ResizeSettings& s, int width, int height, const TargetSize& target) {
  if (!DraftApplies(s, width, height, target)) return 1;
  const int64_t w = width, h = height, tw = target.width, th = target.height;
  int best = 1;
  for (int64_t d : {2, 4, 8}) {
    // Rounded up, so 1001 pixels reduced by 2 count as 501. Larger divisors overwrite best, so the
    // strongest reduction that still leaves the margin over the target wins, and 1 means none.
    const int64_t dw = (w + d - 1) / d, dh = (h + d - 1) / d;
    if (dw * kDraftMarginDen >= tw * kDraftMarginNum && dh * kDraftMarginDen >= th * kDraftMarginNum)
      best = static_cast<int>(d);
  }
  return best;
}

bool KeepsItsSize(const ResizeSettings& s, int width, int height, const TargetSize& target) {
  // Both sides must already fit, equality included: 100 x 50 with a target of 200 x 40 is still
  // resized.
  return s.no_enlarge && width <= target.width && height <= target.height;
}

}  // namespace ravlo
