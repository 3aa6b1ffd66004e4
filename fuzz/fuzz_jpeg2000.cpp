// JPEG 2000: JP2 files and bare code streams.
#include "FuzzCommon.h"
#include "readers/Decoders.h"

RAVLO_FUZZ_TARGET(ravlo::DecodeJpeg2000(bytes))
