#include "platform/Error.h"
#include "readers/Decoders.h"

namespace ravlo {

DecodedImage DecodePng(Bytes) { throw ImageError("this format is not supported yet"); }

DecodedImage DecodePngWithAlpha(Bytes) { throw ImageError("this format is not supported yet"); }

}  // namespace ravlo
