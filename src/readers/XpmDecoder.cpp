#include "platform/Error.h"
#include "readers/Decoders.h"

namespace ravlo {

DecodedImage DecodeXpm(Bytes) { throw ImageError("this format is not supported yet"); }

}  // namespace ravlo
