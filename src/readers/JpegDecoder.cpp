#include "platform/Error.h"
#include "readers/Decoders.h"

namespace ravlo {

DecodedImage DecodeJpeg(Bytes) { throw ImageError("this format is not supported yet"); }

}  // namespace ravlo
