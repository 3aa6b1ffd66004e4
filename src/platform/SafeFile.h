// Safe writes: a file appears under its name only complete. The bytes go to a temporary file in the
// destination folder, are flushed to the disk, and only then is the temporary file renamed over the
// target. A failed write leaves an existing file as it was and no partial file behind.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace ravlo {

// A file could not be written; the message names the file and the reason.
class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes bytes to path as described above. Throws FileWriteError.
void WriteFileSafely(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace ravlo
