/*
 * Feeds arbitrary bytes to the PSP decoder, tolerating only ImageError.
 */
#include "FuzzCommon.h"
#include "readers/Decoders.h"

RAVLO_FUZZ_TARGET(ravlo::DecodePsp(bytes))
