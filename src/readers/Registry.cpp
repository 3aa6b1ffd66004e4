#include "readers/Registry.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "platform/OpenFile.h"
#include "readers/InputFormats.h"

namespace ravlo {

namespace {

std::vector<std::string> SplitMasks(const std::string& text) {
  std::vector<std::string> masks;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t b = piece.find_first_not_of(" \t"), e = piece.find_last_not_of(" \t");
    masks.push_back(b == std::string::npos ? std::string() : piece.substr(b, e - b + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return masks;
}

// The probe never needs more than the first 128 bytes.
constexpr size_t kHeadBytes = kProbeBytes;

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

}  // namespace

std::string FormatEntry::DefaultExtension() const {
  const std::string& m = masks.front();
  return m.rfind("*.", 0) == 0 ? m.substr(2) : m;
}

const std::vector<FormatEntry>& FormatRegistry() {
  static const std::vector<FormatEntry> registry = [] {
    std::vector<FormatEntry> r;
    for (const InputFormat& f : InputFormats())
      if (f.accepts) r.push_back(FormatEntry{f.name, SplitMasks(f.masks), f.accepts, f.decode});
    return r;
  }();
  return registry;
}

bool MatchesMask(const std::string& name, const std::string& mask) {
  // Iterative wildcard matching with one backtrack point for the last "*".
  size_t n = 0, m = 0, star = std::string::npos, resume = 0;
  auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && up(mask[m]) == up(name[n])))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

const FormatEntry* ChooseFormat(const std::string& file_name, Bytes head) {
  const std::string name = BaseName(file_name);
  for (const FormatEntry& e : FormatRegistry()) {
    for (const std::string& mask : e.masks) {
      if (MatchesMask(name, mask)) {
        if (e.accepts(head)) return &e;
        break;
      }
    }
  }
  for (const FormatEntry& e : FormatRegistry())
    if (e.accepts(head)) return &e;
  return nullptr;
}

const FormatEntry* ProbeFormatEntry(const std::string& path) {
  std::string reason;
  const FileHandle f(OpenRegularFile(path, reason));
  if (f.get() < 0) return nullptr;
  uint8_t head[kHeadBytes];
  const ssize_t got = ReadFully(f.get(), head, sizeof head);
  if (got < 0) return nullptr;
  return ChooseFormat(path, Bytes(head, static_cast<size_t>(got)));
}

std::string ProbeFormat(const std::string& path) {
  const FormatEntry* e = ProbeFormatEntry(path);
  return e ? e->DefaultExtension() : "";
}

PixelMemory ReadWholeFile(const std::string& path) {
  std::string reason;
  const FileHandle f(OpenRegularFile(path, reason));
  if (f.get() < 0) throw ImageError("cannot open " + path + ": " + reason);
  struct stat st {};
  const int64_t expected = fstat(f.get(), &st) == 0 && st.st_size > 0 ? st.st_size : 0;
  CheckByteCount(expected);
  // Read straight into a buffer of the file's size (one byte more shows a file that grew meanwhile);
  // only a growing file pays for copies.
  PixelMemory data(static_cast<size_t>(expected) + 1, false);
  size_t used = 0;
  for (;;) {
    if (used == data.size()) {
      CheckByteCount(static_cast<int64_t>(data.size()) * 2);
      PixelMemory bigger(data.size() * 2, false);
      std::memcpy(bigger.data(), data.data(), used);
      data = std::move(bigger);
    }
    const ssize_t got = ReadFully(f.get(), data.data() + used, data.size() - used);
    if (got < 0) throw ImageError("cannot read " + path + ": " + std::strerror(errno));
    if (got == 0) break;
    used += static_cast<size_t>(got);
    CheckByteCount(static_cast<int64_t>(used));
  }
  data.Truncate(used);
  return data;
}

DecodedImage LoadFirstImage(const std::string& path) {
  const PixelMemory data = ReadWholeFile(path);
  const Bytes all(data.data(), data.size());
  const FormatEntry* e = ChooseFormat(path, all.first(std::min(all.size(), kHeadBytes)));
  if (!e) throw ImageError(path + ": no format recognises this file");
  return e->decode(all);
}

}  // namespace ravlo
