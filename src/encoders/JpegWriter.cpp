#include "encoders/Writers.h"

namespace ravlo {

FileBytes EncodeJpeg(const TBitmap&, int) { throw ImageError("this output format is not supported yet"); }

}  // namespace ravlo
