// Shared by the fuzz targets: lowered size limits, so each input runs quickly, and the one allowed
// outcome of bad input, an ImageError.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/Error.h"
#include "platform/Limits.h"

namespace ravlo::fuzz {

inline void LowerLimits() {
  ImageLimits& l = CurrentLimits();
  l.max_side = 16384;
  l.max_pixels = 4 * 1024 * 1024;
  l.max_bytes = 64 * 1024 * 1024;
}

}  // namespace ravlo::fuzz

// Defines the fuzz entry point over one call; every exception but ImageError is a finding.
#define RAVLO_FUZZ_TARGET(call)                                                       \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {           \
    ravlo::fuzz::LowerLimits();                                                      \
    ravlo::Bytes bytes(data, size);                                                  \
    try {                                                                            \
      (void)(call);                                                                  \
    } catch (const ravlo::ImageError&) {                                             \
    }                                                                                \
    return 0;                                                                        \
  }
