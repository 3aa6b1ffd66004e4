#include "platform/Error.h"
#include "readers/Decoders.h"

namespace ravlo {

DecodedImage DecodeGif(Bytes) { throw ImageError("this format is not supported yet"); }

}  // namespace ravlo
