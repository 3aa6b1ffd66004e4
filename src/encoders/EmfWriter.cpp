#include "encoders/Writers.h"

namespace ravlo {

FileBytes EncodeEmf(const TBitmap&) { throw ImageError("this output format is not supported yet"); }

}  // namespace ravlo
