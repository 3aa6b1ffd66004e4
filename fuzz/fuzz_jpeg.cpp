// JPEG: grey, colour, CMYK and YCCK, baseline and progressive.
#include "FuzzCommon.h"
#include "readers/Decoders.h"

RAVLO_FUZZ_TARGET(ravlo::DecodeJpeg(bytes))
