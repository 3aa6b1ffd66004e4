// TIFF: the first page, natural layouts and the RGBA reader.
#include "FuzzCommon.h"
#include "readers/Decoders.h"

RAVLO_FUZZ_TARGET(ravlo::DecodeTiff(bytes))
