// Opening a file that a user named, for reading, without waiting on it: a named pipe, device, socket or
// folder is refused before anything could block.
#pragma once
#include <string>

namespace ravlo {

// Opens a regular file for reading (non-blocking, close-on-exec) and returns its descriptor, or -1 with the
// reason ("it is a folder", "it is not a regular file", or the system's words). Opening a pipe waits for a
// writer, and reading one (or a terminal) waits for data that may never come, so the type is checked by
// name before opening and again on the open file, in case the name was replaced in between.
int OpenRegularFile(const std::string& path, std::string& reason);

// The whole text of a regular file opened as above. False, with the reason, when it cannot be opened or read.
bool ReadRegularFile(const std::string& path, std::string& text, std::string& reason);

// Why path cannot be opened with OpenRegularFile, or "" when it can.
std::string WhyNotARegularFile(const std::string& path);

}  // namespace ravlo
