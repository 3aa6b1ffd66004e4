#include "platform/OpenFile.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Limits.h"

namespace ravlo {

namespace {

// An open file descriptor, closed when it goes.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `size` bytes; fewer only at the end of the file. -1 on a read error.
ssize_t ReadFully(int fd, uint8_t* buf, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buf + got, size - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// Reads the open file to its end, straight into a buffer of the file's size (one byte more shows a file
// that grew meanwhile); only a growing file pays for copies. `check` sees every byte count the buffer is
// to hold and may throw. False, with errno set, on a read error.
template <typename Check>
bool ReadToEnd(int fd, PixelMemory& data, Check check) {
  struct stat st {};
  const int64_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? st.st_size : 0;
  check(expected);
  data = PixelMemory(static_cast<size_t>(expected) + 1, false);
  size_t used = 0;
  for (;;) {
    if (used == data.size()) {
      check(static_cast<int64_t>(data.size()) * 2);
      PixelMemory bigger(data.size() * 2, false);
      std::memcpy(bigger.data(), data.data(), used);
      data = std::move(bigger);
    }
    const ssize_t got = ReadFully(fd, data.data() + used, data.size() - used);
    if (got < 0) return false;
    if (got == 0) break;
    used += static_cast<size_t>(got);
    check(static_cast<int64_t>(used));
  }
  data.Truncate(used);
  return true;
}

}  // namespace

int OpenRegularFile(const std::string& path, std::string& reason) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    reason = std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    reason = "it is not a regular file";
    return -1;
  }
  return fd;
}

bool ReadRegularFile(const std::string& path, std::string& text, std::string& reason) {
  const FileHandle f(OpenRegularFile(path, reason));
  if (f.get() < 0) return false;
  PixelMemory data;
  if (!ReadToEnd(f.get(), data, [](int64_t) {})) {
    reason = std::strerror(errno);
    return false;
  }
  text.assign(reinterpret_cast<const char*>(data.data()), data.size());
  return true;
}

PixelMemory ReadWholeFile(const std::string& path) {
  std::string reason;
  const FileHandle f(OpenRegularFile(path, reason));
  if (f.get() < 0) throw ImageError("cannot open " + path + ": " + reason);
  PixelMemory data;
  if (!ReadToEnd(f.get(), data, [](int64_t bytes) { CheckByteCount(bytes); }))
    throw ImageError("cannot read " + path + ": " + std::strerror(errno));
  return data;
}

int64_t ReadFileHead(const std::string& path, uint8_t* buf, size_t size) {
  std::string reason;
  const FileHandle f(OpenRegularFile(path, reason));
  if (f.get() < 0) return -1;
  return ReadFully(f.get(), buf, size);
}

std::string WhyNotARegularFile(const std::string& path) {
  std::string reason;
  const int fd = OpenRegularFile(path, reason);
  if (fd >= 0) ::close(fd);
  return reason;
}

}  // namespace ravlo
