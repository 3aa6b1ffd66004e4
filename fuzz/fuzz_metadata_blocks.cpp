// Any EXIF block or XMP packet that reaches the save step is either edited for the output and stored into a
// JPEG, or refused with ImageError. The first byte chooses the block (even: EXIF, odd: XMP) and the policy.
#include <string>

#include "FuzzCommon.h"
#include "encoders/MetadataBlocks.h"
#include "readers/DecodedImage.h"

namespace {

ravlo::FileBytes EditedAndStored(ravlo::Bytes bytes) {
  if (bytes.empty()) return {};
  ravlo::ImageMetadata source;
  std::string& block = bytes[0] & 1 ? source.xmp : source.exif;
  block.assign(bytes.begin() + 1, bytes.end());
  const auto policy = (bytes[0] & 2) ? ravlo::MetadataPolicy::NoGps : ravlo::MetadataPolicy::All;
  static const ravlo::FileBytes jpeg = ravlo::EncodeJpeg(ravlo::TBitmap(4, 3, ravlo::PixelFormat::pf24bit), 75);
  return ravlo::WithMetadata(jpeg, ravlo::OutputKind::Jpeg, ravlo::EditedMetadata(source, policy, 4, 3));
}

}  // namespace

RAVLO_FUZZ_TARGET(EditedAndStored(bytes))
