// Opening and reading a file that a user named without waiting on it: a named pipe, device, socket or
// folder is refused before anything could block. Every whole-file read of the program goes through here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/PixelMemory.h"

namespace ravlo {

// Opens a regular file for reading (non-blocking, close-on-exec) and returns its descriptor, or -1 with the
// reason ("it is a folder", "it is not a regular file", or the system's words). Opening a pipe waits for a
// writer, and reading one (or a terminal) waits for data that may never come, so the type is checked by
// name before opening and again on the open file, in case the name was replaced in between.
int OpenRegularFile(const std::string& path, std::string& reason);

// The whole text of a regular file opened as above. False, with the reason, when it cannot be opened or read.
bool ReadRegularFile(const std::string& path, std::string& text, std::string& reason);

// The whole of a regular file opened as above, for decoding (throws ImageError when it cannot be opened or
// read, or when the file is larger than the buffer limit).
PixelMemory ReadWholeFile(const std::string& path);

// Up to `size` first bytes of a regular file opened as above: how many were read (fewer only for a shorter
// file), or -1 when it cannot be opened or read.
int64_t ReadFileHead(const std::string& path, uint8_t* buf, size_t size);

// Why path cannot be opened with OpenRegularFile, or "" when it can.
std::string WhyNotARegularFile(const std::string& path);

}  // namespace ravlo
