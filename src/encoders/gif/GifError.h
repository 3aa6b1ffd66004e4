// The GIF writer's one failure type.
#pragma once
#include "platform/Error.h"

namespace ravlo::gif {

// Every failure of the GIF writer: "Unsupported GIF version", "Color not in color table" or
// "Invalid image dimensions".
class TGIFException : public ImageError {
 public:
  using ImageError::ImageError;
};

}  // namespace ravlo::gif
