#include "encoders/Writers.h"

namespace ravlo {

FileBytes EncodeJp2(const TBitmap&) { throw ImageError("this output format is not supported yet"); }

}  // namespace ravlo
