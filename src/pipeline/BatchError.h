// The failures that end a batch: no step handles them, so they leave ProcessFiles and reach the front end.
#pragma once
#include <stdexcept>
#include <string>
#include <utility>

namespace ravlo {

// What failed, for front ends that tell it in their own words (the message is English, for scripts).
enum class BatchFailure {
  Other,
  NotANumber,     // a number field's text (Text) is no integer
  WriteFailed,    // the output file (Path) could not be written; Errno is the system's reason
  EncodeFailed,   // the writer could not make the output file (Path)
  NothingLoaded,  // no picture was loaded to write into Path
  EmptyResize,    // the resize step left no pixels to write into Path
  NotAPlainName,  // the output name (Text) is no plain file name in the destination folder (Path)
};

// A failure that no step handles (a write error, a non-numeric number field): it ends the batch.
class BatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  BatchError(const std::string& message, BatchFailure kind, std::string path = {}, int error_number = 0)
      : std::runtime_error(message), Kind(kind), Path(std::move(path)), Errno(error_number) {}

  BatchFailure Kind = BatchFailure::Other;
  std::string Path;
  int Errno = 0;
  std::string Text;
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
  explicit ConversionError(const std::string& text)
      : WholeBatchError("'" + text + "' is not a valid integer value", BatchFailure::NotANumber) {
    Text = text;
  }
};

}  // namespace ravlo
