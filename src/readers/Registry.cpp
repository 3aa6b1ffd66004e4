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
#include "readers/ByteCursor.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

bool Starts(Bytes h, std::initializer_list<uint8_t> sig) {
  if (h.size() < sig.size()) return false;
  return std::equal(sig.begin(), sig.end(), h.begin());
}

using bytes::Be16;
using bytes::Le16;
using bytes::Le32;

template <typename... T>
bool OneOf(unsigned v, T... options) {
  return ((v == static_cast<unsigned>(options)) || ...);
}

bool IsXpm(Bytes h) { return h.size() >= 9 && std::memcmp(h.data(), "/* XPM */", 9) == 0; }

bool IsPcx(Bytes h) {
  return h.size() >= 128 && h[0] == 10 && OneOf(h[1], 0, 2, 3, 4, 5) && OneOf(h[2], 0, 1) &&
         OneOf(h[3], 1, 2, 4, 8) && OneOf(h[65], 1, 3, 4) && OneOf(Le16(h, 68), 1, 2);
}

bool IsPsd(Bytes h) { return h.size() >= 26 && std::memcmp(h.data(), "8BPS", 4) == 0 && Be16(h, 4) == 1; }

bool IsTiff(Bytes h) { return Starts(h, {0x4D, 0x4D, 0x00, 0x2A}) || Starts(h, {0x49, 0x49, 0x2A, 0x00}); }

bool IsJpeg2000(Bytes h) {
  if (h.size() < 8) return false;
  return Starts(h, {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20}) || Starts(h, {0xFF, 0x4F, 0xFF, 0x51});
}

bool IsNetpbm(Bytes h, char a, char b) {
  return h.size() >= 3 && h[0] == 'P' && (h[1] == a || h[1] == b) && OneOf(h[2], '\t', '\n', '\r', ' ');
}
bool IsPbm(Bytes h) { return IsNetpbm(h, '1', '4'); }
bool IsPgm(Bytes h) { return IsNetpbm(h, '2', '5'); }
bool IsPpm(Bytes h) { return IsNetpbm(h, '3', '6'); }
bool IsPam(Bytes h) { return IsNetpbm(h, '7', '7'); }
bool IsPfm(Bytes h) { return IsNetpbm(h, 'F', 'f'); }

bool IsTga(Bytes h) {
  return h.size() >= 18 && OneOf(h[2], 0, 1, 2, 3, 9, 10, 11) && OneOf(h[16], 1, 8, 15, 16, 24, 32) &&
         OneOf(h[7], 0, 16, 24, 32);
}

bool IsDds(Bytes h) { return h.size() >= 128 && std::memcmp(h.data(), "DDS ", 4) == 0 && (Le32(h, 108) & 0x1000); }

bool IsGif(Bytes h) {
  return h.size() >= 13 && std::memcmp(h.data(), "GIF", 3) == 0 &&
         (std::memcmp(h.data() + 3, "87a", 3) == 0 || std::memcmp(h.data() + 3, "89a", 3) == 0);
}

bool IsJpeg(Bytes h) { return h.size() >= 10 && h[0] == 0xFF && h[1] == 0xD8; }
bool IsPng(Bytes h) { return Starts(h, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}); }
bool IsMng(Bytes h) { return Starts(h, {0x8A, 0x4D, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}); }
bool IsJng(Bytes h) { return Starts(h, {0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}); }
bool IsBmp(Bytes h) { return h.size() >= 14 && Le16(h, 0) == 19778; }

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

FormatEntry Entry(const char* name, const char* masks, bool (*test)(Bytes), DecodedImage (*decode)(Bytes)) {
  return FormatEntry{name, SplitMasks(masks), test, decode};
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
  static const std::vector<FormatEntry> registry = {
      Entry("X Window Pixmap", "*.xpm", IsXpm, DecodeXpm),
      Entry("ZSoft Paintbrush Image", "*.pcx", IsPcx, DecodePcx),
      Entry("Photoshop Image", "*.psd,*.pdd", IsPsd, DecodePsd),
      Entry("Tagged Image File Format", "*.tif,*.tiff", IsTiff, DecodeTiff),
      Entry("JPEG 2000 Image", "*.jp2,*.j2k,*.j2c,*.jpx,*.jpc", IsJpeg2000, DecodeJpeg2000),
      Entry("Portable Bit Map", "*.pbm", IsPbm, DecodePnm),
      Entry("Portable Gray Map", "*.pgm", IsPgm, DecodePnm),
      Entry("Portable Pixel Map", "*.ppm", IsPpm, DecodePnm),
      Entry("Portable Arbitrary Map", "*.pam", IsPam, DecodePnm),
      Entry("Portable Float Map", "*.pfm", IsPfm, DecodePnm),
      Entry("Truevision Targa Image", "*.tga", IsTga, DecodeTga),
      Entry("DirectDraw Surface", "*.dds", IsDds, DecodeDds),
      Entry("Graphics Interchange Format", "*.gif", IsGif, DecodeGif),
      Entry("Joint Photographic Experts Group Image", "*.jpg,*.jpeg,*.jfif,*.jpe,*.jif", IsJpeg, DecodeJpeg),
      Entry("Portable Network Graphics", "*.png", IsPng, DecodePng),
      Entry("Multiple Network Graphics", "*.mng", IsMng, DecodeMng),
      Entry("JPEG Network Graphics", "*.jng", IsJng, DecodeMng),
      Entry("Windows Bitmap Image", "*.bmp,*.dib", IsBmp, DecodeBmp),
  };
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

std::string ProbeFormat(const std::string& path) {
  std::string reason;
  const FileHandle f(OpenRegularFile(path, reason));
  if (f.get() < 0) return "";
  uint8_t head[kHeadBytes];
  const ssize_t got = ReadFully(f.get(), head, sizeof head);
  if (got < 0) return "";
  const FormatEntry* e = ChooseFormat(path, Bytes(head, static_cast<size_t>(got)));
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
