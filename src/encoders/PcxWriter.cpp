#include "encoders/Writers.h"

namespace ravlo {

FileBytes EncodePcx(const TBitmap&, int) { throw ImageError("this output format is not supported yet"); }

}  // namespace ravlo
