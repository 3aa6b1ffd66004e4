/*
 * Turns the input format table into a list of entries and picks one for a file, first by its name
 * together with its bytes, then by its bytes alone. The probe and the single-image load both go
 * through ChooseFormat: the probe reads just the head of the file, the load reads the whole file
 * and shows the same number of leading bytes to the tests. List order decides between formats that
 * would both accept a file.
 */
#include "readers/Registry.h"

#include <algorithm>
#include <cctype>

#include "platform/Error.h"
#include "platform/OpenFile.h"
#include "readers/InputFormats.h"

namespace ravlo {

namespace {

// Empty pieces are kept, so even an empty text gives one mask and DefaultExtension can take the
// front one. "*.psd, *.pdd" gives "*.psd" and "*.pdd".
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

}  // namespace

std::string FormatEntry::DefaultExtension() const {
  const std::string& m = masks.front();
  return m.rfind("*.", 0) == 0 ? m.substr(2) : m;
}

const std::vector<FormatEntry>& FormatRegistry() {
  static const std::vector<FormatEntry> registry = [] {
    std::vector<FormatEntry> r;
    // Rows without a byte test are left out because ChooseFormat calls accepts without checking
    // it.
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
      // The last star takes one more character and matching restarts behind it. With "a.psd.psd"
      // and "*.psd", the first ".psd" uses up the mask too early, and the star grows until the
      // second one ends both.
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
        // The entry's other masks would only lead to the same byte test, so the next entry is
        // tried.
        break;
      }
    }
  }
  // No entry fits both name and bytes: the name is now ignored, so a PNG file called x.jpg is
  // still found.
  for (const FormatEntry& e : FormatRegistry())
    if (e.accepts(head)) return &e;
  return nullptr;
}

std::string ProbeFormat(const std::string& path) {
  uint8_t head[kHeadBytes];
  const int64_t got = ReadFileHead(path, head, sizeof head);
  if (got < 0) return "";
  const FormatEntry* e = ChooseFormat(path, Bytes(head, static_cast<size_t>(got)));
  return e ? e->DefaultExtension() : "";
}

DecodedImage LoadFirstImage(const std::string& path) {
  const PixelMemory data = ReadWholeFile(path);
  const Bytes all(data.data(), data.size());
  const FormatEntry* e = ChooseFormat(path, all.first(std::min(all.size(), kHeadBytes)));
  if (!e) throw ImageError(path + ": no format recognises this file");
  return e->decode(all);
}

}  // namespace ravlo
