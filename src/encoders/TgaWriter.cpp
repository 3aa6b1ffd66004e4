#include "encoders/Writers.h"

namespace ravlo {

FileBytes EncodeTga(const TBitmap&, bool) { throw ImageError("this output format is not supported yet"); }

}  // namespace ravlo
