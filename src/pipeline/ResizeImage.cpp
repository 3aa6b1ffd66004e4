#include <cmath>

#include "pipeline/Batch.h"
#include "pipeline/TargetSize.h"
#include "pixel/Filters.h"
#include "pixel/Resample.h"
#include "pixel/Sharpen.h"

namespace ravlo {

namespace {
constexpr int kNoFilter = kFilterCount;  // "Без фильтра", the list's item after the kernels
}

void TBatch::ResizeImage() {
  try {
    if (!WorkBitmap || (WorkBitmap->Width() == 0 && WorkBitmap->Height() == 0))
      throw BatchError("no image to resize");
    const Options& o = Host().GetOptions();
    const TargetSize size = ComputeTargetSize(o, WorkBitmap->Width(), WorkBitmap->Height());
    // The list's designed state (no item chosen) shows "Без фильтра" and resizes as it.
    if (o.RzComboBoxFilter == kNoFilter || o.RzComboBoxFilter == -1) {
      *WorkBitmap = StretchNearest(*WorkBitmap, size.width, size.height);
    } else {
      StretchResample(size.width, size.height, o.RzComboBoxFilter, 0, *WorkBitmap);
    }
    const int p = Host().GetOptions().RzChet;
    if (p > 1) {
      const auto alpha = static_cast<float>(1 + static_cast<long double>(p - 1) / 10);
      const TBitmap copy = *WorkBitmap;
      SharpenBitmap(copy, *WorkBitmap, alpha);
    }
  } catch (const std::exception& e) {
    // Any failure, a bad size text included, only marks the file; the batch driver asks what follows.
    ResizeFailed = true;
    FailReason = e.what();
  } catch (...) {
    ResizeFailed = true;
    FailReason = "the resize failed";
  }
}

}  // namespace ravlo
