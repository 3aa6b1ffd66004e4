// GIF: the first frame composed on its logical screen.
#include "FuzzCommon.h"
#include "readers/Decoders.h"

RAVLO_FUZZ_TARGET(ravlo::DecodeGif(bytes))
