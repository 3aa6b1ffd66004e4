#include "encoders/Writers.h"

namespace ravlo {

FileBytes EncodeIcon(const TBitmap&) { throw ImageError("this output format is not supported yet"); }

}  // namespace ravlo
