// The blocks of metadata a source carries, as bytes: they travel from the reader that found them to the
// writer that stores them again. The platform holds only the type; readers fill it, the save step and the
// encoders write it.
#pragma once
#include <string>

namespace ravlo {

struct ImageMetadata {
  std::string exif;  // the EXIF block from its TIFF header on ("II*\0" or "MM\0*"), without "Exif\0\0"
  std::string xmp;   // the XMP packet, UTF-8 XML
  std::string icc;   // the ICC profile, whole
  // The EXIF orientation the source declares (1..8, 1 when none or out of range) and whether the pixels the
  // reader delivered still lie as stored (true) or were already turned upright by the decoding library
  // (false: HEIF applies its own transformations and JPEG XL its orientation).
  int orientation = 1;
  bool orientation_pending = true;

  bool Empty() const { return exif.empty() && xmp.empty() && icc.empty(); }
};

}  // namespace ravlo
