// The failures that end a batch: no step handles them, so they leave ProcessFiles and reach the front end.
#pragma once
#include <stdexcept>

namespace ravlo {

// A failure that no step handles (a write error, a non-numeric number field): it ends the batch.
class BatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The strict integer conversion of a number field failed.
class ConversionError : public BatchError {
 public:
  using BatchError::BatchError;
};

}  // namespace ravlo
