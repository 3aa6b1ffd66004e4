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

// Writes bytes as WriteFileSafely does, but never over an existing file: under path when it is free, else
// under the first free "name (2).ext", "name (3).ext", ... Each name is taken atomically (a rename that
// refuses to replace), so two writers, in one process or several, never take the same one. Returns the path
// written. Throws FileWriteError.
std::string WriteNewFileSafely(const std::string& path, std::span<const uint8_t> bytes);

// The n-th name of path's clash series: path itself for n = 1, then "name (n).ext" (the extension from the
// last dot of the file name; none: " (n)" at the end).
std::string NumberedName(const std::string& path, int n);

// Removes the temporary files of the writes in progress, for a process that must end at once (a second
// Ctrl-C, a termination signal). Safe to call from a signal handler; the writes it interrupts never
// complete.
void RemovePendingTemporaryFiles() noexcept;

}  // namespace ravlo
