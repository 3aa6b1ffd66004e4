#include "platform/qt/Metafile.h"

#include "platform/Error.h"

namespace ravlo {

TBitmap PlayMetafile(const uint8_t*, size_t) { throw ImageError("metafile pictures cannot be played yet"); }

}  // namespace ravlo
