// Any byte sequence either decodes into an image that the copy rule accepts, or fails with ImageError.
#include "FuzzCommon.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"

RAVLO_FUZZ_TARGET(ravlo::CopyToBitmap(ravlo::DecodeWebp(bytes)))
