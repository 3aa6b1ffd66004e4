#include "platform/Error.h"
#include "readers/Decoders.h"

namespace ravlo {

DecodedImage DecodePcx(Bytes) { throw ImageError("this format is not supported yet"); }

}  // namespace ravlo
