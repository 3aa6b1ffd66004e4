// PNG in both forms: the natural layout and the loading step's blue, green, red, alpha.
#include "ChunkCrcs.h"
#include "FuzzCommon.h"
#include "readers/Decoders.h"

namespace {

int DecodeBothForms(ravlo::Bytes bytes) {
  const std::vector<uint8_t> data = ravlo::fuzz::WithChunkCrcs(bytes);
  try {
    ravlo::DecodePng(data);
  } catch (const ravlo::ImageError&) {
  }
  ravlo::DecodePngWithAlpha(data);
  return 0;
}

}  // namespace

RAVLO_FUZZ_TARGET(DecodeBothForms(bytes))
