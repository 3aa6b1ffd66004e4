// Any byte sequence gives the metadata a reader finds, or none, and never throws: the reader that the probe
// chooses by content, and the same bytes taken as an EXIF block.
#include "FuzzCommon.h"
#include "readers/SourceMetadata.h"

RAVLO_FUZZ_TARGET((ravlo::ReadSourceMetadata(bytes),
                   ravlo::ExifOrientation(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()))))
