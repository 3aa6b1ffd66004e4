// The failures that end a batch: no step handles them, so they leave ProcessFiles and reach the front end.
#pragma once
#include <stdexcept>

namespace ravlo {

// A failure that no step handles (a write error, a non-numeric number field): it ends the batch.
class BatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure that every later file of the batch would meet as well (a number field that is not a number, a
// logo that cannot be scaled): front ends that go on after a failed file stop at this one.
class WholeBatchError : public BatchError {
 public:
  using BatchError::BatchError;
};

// The strict integer conversion of a number field failed.
class ConversionError : public WholeBatchError {
 public:
  using WholeBatchError::WholeBatchError;
};

}  // namespace ravlo
