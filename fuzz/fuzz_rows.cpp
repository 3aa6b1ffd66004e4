// Any byte sequence, taken by each format's row source (readers/RowSource.h), either gives its rows strip by
// strip to the last or fails with ImageError.
#include <algorithm>
#include <vector>

#include "FuzzCommon.h"
#include "readers/Decoders.h"
#include "readers/RowSource.h"

namespace {

void ReadAll(ravlo::RowSource* rows) {
  if (!rows) return;
  constexpr int kStrip = 16;
  const size_t row_bytes = static_cast<size_t>(rows->Width()) * 3;
  std::vector<uint8_t> strip(row_bytes * kStrip);
  uint8_t* pointers[kStrip];
  for (int r = 0; r < kStrip; ++r) pointers[r] = strip.data() + r * row_bytes;
  for (int y = 0; y < rows->Height(); y += kStrip) {
    const int n = std::min(kStrip, rows->Height() - y);
    if (rows->ReadBgr(pointers, n) < n) break;
  }
  (void)rows->EndedEarly();
}

int ReadEveryFormat(ravlo::Bytes bytes) {
  for (auto decode : {ravlo::DecodePng, ravlo::DecodeGif, ravlo::DecodeTiff, ravlo::DecodeBmp, ravlo::DecodePnm,
                      ravlo::DecodeJpeg}) {
    try {
      ReadAll(ravlo::OpenRowSource(decode, bytes).get());
    } catch (const ravlo::ImageError&) {
    }
  }
  return 0;
}

}  // namespace

RAVLO_FUZZ_TARGET(ReadEveryFormat(bytes))
