// Safe writes: a file appears under its name only complete. The bytes go to a temporary file in the
// destination folder, are flushed to the disk, and only then is the temporary file renamed over the
// target. A failed write leaves an existing file as it was and no partial file behind.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace ravlo {

// A file could not be written; the message names the file and the reason. The path and the system's error
// number stay for front ends that tell the reason in their own words.
class FileWriteError : public std::runtime_error {
 public:
  FileWriteError(const std::string& path, int error_number);
  std::string Path;
  int Errno = 0;
};

// Writes bytes to path as described above. Throws FileWriteError.
void WriteFileSafely(const std::string& path, std::span<const uint8_t> bytes);

// Removes the temporary files of the writes in progress, for a process that must end at once (a second
// Ctrl-C, a termination signal). Safe to call from a signal handler; the writes it interrupts never
// complete.
void RemovePendingTemporaryFiles() noexcept;

}  // namespace ravlo
