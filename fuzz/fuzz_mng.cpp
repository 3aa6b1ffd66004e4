// MNG and JNG: the first frame on its canvas.
#include "ChunkCrcs.h"
#include "FuzzCommon.h"
#include "readers/Decoders.h"

RAVLO_FUZZ_TARGET(ravlo::DecodeMng(ravlo::fuzz::WithChunkCrcs(bytes)))
