// The one error type of the core: a decoder, writer or kernel that cannot do its work throws it,
// with a message that says what failed and where.
#pragma once
#include <stdexcept>
#include <string>

namespace ravlo {

class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ravlo
