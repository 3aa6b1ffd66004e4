// A JPEG file decoded row by row, for callers that put the rows where they need them: the loading step's
// bitmap, or a resize fed strip by strip. Colour, CMYK and YCCK files give blue, green, red triples (CMYK
// through (255 - C)(255 - K) / 255), grey files one byte per pixel.
#pragma once
#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "readers/DecodedImage.h"

namespace ravlo {

struct JpegSession;

class JpegRows {
 public:
  // Reads the header; throws ImageError when the file is no JPEG the library can decode.
  explicit JpegRows(Bytes data);
  ~JpegRows();
  JpegRows(const JpegRows&) = delete;
  JpegRows& operator=(const JpegRows&) = delete;

  // Before the first Read: decode at 1/denominator of the size (2, 4 or 8; 1 is the full size) with the
  // library's scaled transform, which gives ceil(width / d) x ceil(height / d) and is not the full decode
  // reduced exactly. Width() and Height() then give the reduced size.
  void ReduceBy(int denominator);
  // Before the first Read: the library's quicker, less exact ways (its fast integer transform, chroma
  // repeated rather than interpolated); for a picture about to be reduced, where the difference mostly
  // averages away.
  void DecodeApproximately();

  int Width() const;
  int Height() const;
  bool Grey() const;
  // The data ended before the last row (seen once the rows have been read): the rest is the library's fill.
  bool EndedEarly() const;

  // Decodes the next rows into rows[0..count) (Width() x 3 bytes each, or Width() for a grey file).
  // Returns how many came: fewer only where the data ends in a way the library cannot fill. Throws
  // ImageError on a fatal error.
  int Read(uint8_t* const* rows, int count);

 private:
  std::unique_ptr<JpegSession> s_;
  std::vector<uint8_t> cmyk_row_;
  bool started_ = false;
};

// The rows still to come as the copy rule's bitmap (see DecodeJpegToBitmap in Decoders.h).
TBitmap DecodeJpegToBitmap(JpegRows& jpeg);

}  // namespace ravlo
