#include "encoders/Writers.h"

namespace ravlo {

FileBytes EncodePng(const TBitmap&, int) { throw ImageError("this output format is not supported yet"); }

}  // namespace ravlo
