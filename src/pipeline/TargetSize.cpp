#include "pipeline/TargetSize.h"

#include <cmath>

#include "pipeline/BatchError.h"
#include "pipeline/OutputFormats.h"

namespace ravlo {

namespace {

int RoundToInt(long double v) {
  const long double r = std::rint(v);  // halves to even
  if (!(r >= INT32_MIN && r <= INT32_MAX)) throw BatchError("target size out of range");
  return static_cast<int>(r);
}

}  // namespace

TargetSize ComputeTargetSize(const Options& o, int width, int height) {
  if (o.FormatPage == kPageIco) return {32, 32};
  if (o.RzChSizePol) return {StrToInt(o.RzEditWith), StrToInt(o.RzEditHight)};

  long double t;  // the new length of the longer side
  const long double longer = height > width ? height : width;
  if (o.RzChSizePix) {
    t = StrToInt(o.RzEditPix);
  } else if (o.RzChSizeProc) {
    t = static_cast<long double>(static_cast<int64_t>(longer) * StrToInt(o.RzEditProc) / 100);
  } else if (o.RzChSizeSm) {
    t = kPixelsPerCentimetre * StrToInt(o.RzEditSm);
  } else if (o.RzChSizeMm) {
    t = kPixelsPerCentimetre * StrToInt(o.RzEditMm) / 10;
  } else {
    throw BatchError("no size rule is chosen");
  }
  const auto f = static_cast<double>(t / longer);
  return {RoundToInt(static_cast<long double>(width) * f), RoundToInt(static_cast<long double>(height) * f)};
}

bool KeepsItsSize(const Options& o, int width, int height, const TargetSize& target) {
  return o.RzCheckBoxNoEnlarge && width <= target.width && height <= target.height;
}

}  // namespace ravlo
