// XPM 3 decoder (the C array form). Any number of characters per pixel; of the colour keys c, g, g4 and m
// the colour key c is preferred, then the grey ones, then mono. Colours: #RGB up to #RRRRGGGGBBBB, "None"
// (transparent) and the X11 colour names (letter case and blanks ignored: "light grey" = "LightGrey").
// Layouts: Index8 with the colour table when it has at most 256 entries (alpha 0 for None), else
// A8R8G8B8 when None occurs, else R8G8B8. An unknown colour name or pixel key fails the image.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

// Decodes an XPM by collecting the string literals of its C source and ignoring the code around
// them. Literal 0 holds the four numbers, the next `ncolours` literals the colour table, and the
// `height` literals after those the pixel rows. DecodeXpm checks these counts before it indexes
// the literals, gets each table entry through LineColour and ParseColour, then looks up every
// pixel's key. Words and the key map hold views into the literals, so those strings must stay
// alive and unchanged while the views are used.
struct X11Colour {
  const char* name;
  uint8_t r, g, b;
};
#include "readers/X11ColourNames.inc"

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The string literals of the C source, in order, with comments skipped and escapes resolved.
std::vector<std::string> StringLiterals(Bytes d) {
  std::vector<std::string> out;
  const char* s = reinterpret_cast<const char*>(d.data());
  const size_t n = d.size();
  size_t i = 0;
  while (i < n) {
    if (s[i] == '/' && i + 1 < n && s[i + 1] == '*') {
      const char* end = static_cast<const char*>(memmem(s + i + 2, n - i - 2, "*/", 2));
      // An unclosed comment ends the scan; the literals found so far are kept, and DecodeXpm
      // checks whether they suffice.
      if (!end) break;
      i = static_cast<size_t>(end - s) + 2;
    } else if (s[i] == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
    } else if (s[i] == '"') {
      std::string lit;
      ++i;
      while (i < n && s[i] != '"') {
        // Only the backslash is dropped and the next character is taken as it stands, so an
        // escaped quote does not end the literal.
        if (s[i] == '\\' && i + 1 < n) ++i;
        lit += s[i++];
      }
      if (i >= n) throw ImageError("XPM: unterminated string");
      ++i;
      out.push_back(std::move(lit));
    } else {
      ++i;
    }
  }
  return out;
}

// The words are views into the caller's text, which must outlive them.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> w;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && !IsSpace(s[i])) ++i;
    // Trailing blanks leave `i` at `start`, which must not add an empty word.
    if (i > start) w.push_back(s.substr(start, i - start));
  }
  return w;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<PaletteEntryA> ParseColour(std::string_view v) {
  std::string key;
  for (char c : v)
    if (!IsSpace(c)) key += Lower(c);
  if (key == "none") return PaletteEntryA{0, 0, 0, 0};
  if (!key.empty() && key[0] == '#') {
    const size_t digits = key.size() - 1;
    // The digits split evenly over three channels, one to four each.
    if (digits == 0 || digits % 3 != 0 || digits > 12) return std::nullopt;
    const size_t k = digits / 3;
    const uint32_t max = (1u << (4 * k)) - 1;
    uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) {
      uint32_t x = 0;
      for (size_t j = 0; j < k; ++j) {
        const int h = HexDigit(key[1 + c * k + j]);
        if (h < 0) return std::nullopt;
        x = x * 16 + static_cast<uint32_t>(h);
      }
      // Scales 0..max to 0..255 with rounding. For #F80, k is 1 and max 15, so the 8 gives (2040 +
      // 7) / 15 = 136. With four digits the product still fits 32 bits.
      rgb[c] = static_cast<uint8_t>((x * 255 + max / 2) / max);
    }
    return PaletteEntryA{rgb[0], rgb[1], rgb[2], 255};
  }
  const auto* end = std::end(kX11Colours);
  // The binary search needs kX11Colours sorted by name in byte order, with names in lower case and
  // without blanks, as `key` is.
  const auto* it = std::lower_bound(std::begin(kX11Colours), end, std::string_view(key),
                                    [](const X11Colour& c, std::string_view k) { return c.name < k; });
  if (it == end || it->name != std::string_view(key)) return std::nullopt;
  return PaletteEntryA{it->r, it->g, it->b, 255};
}

// The colour of one colour-table line after its pixel key: the c value, else g, g4 or m.
PaletteEntryA LineColour(std::string_view rest) {
  // The key s is listed so that its value is kept apart from the colours: "s border c light grey"
  // gives s "border" and c "light grey". The choice below leaves it out.
  static constexpr std::array<std::string_view, 5> kKeys = {"c", "g", "g4", "m", "s"};
  std::array<std::string, 5> values;
  std::array<bool, 5> seen{};
  int current = -1;
  for (std::string_view w : Words(rest)) {
    auto k = std::find(kKeys.begin(), kKeys.end(), w);
    if (k != kKeys.end()) {
      current = static_cast<int>(k - kKeys.begin());
      seen[current] = true;
      // A repeated key starts afresh, so its last value counts.
      values[current].clear();
    } else if (current >= 0 && values[current].size() < 256) {
      if (!values[current].empty()) values[current] += ' ';
      values[current].append(w);
    }
  }
  // The first key present decides alone: an unknown name under c fails the image even when g holds
  // a valid colour.
  for (int k : {0, 1, 2, 3}) {
    if (!seen[k]) continue;
    if (auto c = ParseColour(values[k])) return *c;
    throw ImageError("XPM: unknown colour \"" + values[k].substr(0, 40) + "\"");
  }
  throw ImageError("XPM: colour line without a colour");
}

}  // namespace

DecodedImage DecodeXpm(Bytes d) {
  if (d.size() < 9 || std::memcmp(d.data(), "/* XPM */", 9) != 0) throw ImageError("XPM: no XPM comment");
  const std::vector<std::string> lines = StringLiterals(d.subspan(9));
  if (lines.empty()) throw ImageError("XPM: no values line");

  const std::vector<std::string_view> values = Words(lines[0]);
  if (values.size() < 4) throw ImageError("XPM: incomplete values line");
  int64_t v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = 0;
    for (char c : values[i]) {
      if (c < '0' || c > '9') throw ImageError("XPM: bad number in the values line");
      v[i] = v[i] * 10 + (c - '0');
      // Checking after each digit keeps the next multiplication by ten far inside 64 bits.
      if (v[i] > (int64_t(1) << 31)) throw ImageError("XPM: number too large");
    }
  }
  const int64_t width = v[0], height = v[1], ncolours = v[2], cpp = v[3];
  if (ncolours < 1 || cpp < 1) throw ImageError("XPM: no colours or no characters per pixel");
  // The first test keeps the right side of the second from going negative. With 2 colours and 16
  // rows, at least 19 literals are needed; further ones are ignored.
  if (ncolours > int64_t(lines.size()) - 1 || height > int64_t(lines.size()) - 1 - ncolours)
    throw ImageError("XPM: fewer lines than the values line announces");
  CheckImageSize(width, height, 4);

  // The colour table: pixel key -> entry.
  std::vector<PaletteEntryA> colours;
  colours.reserve(static_cast<size_t>(ncolours));
  std::unordered_map<std::string_view, int> keys;
  // One-character keys index this table directly by byte value; -1 marks an undefined key.
  std::array<int, 256> single;
  single.fill(-1);
  bool transparent = false;
  for (int64_t i = 0; i < ncolours; ++i) {
    const std::string& line = lines[1 + i];
    if (int64_t(line.size()) < cpp) throw ImageError("XPM: colour line shorter than its key");
    const std::string_view key(line.data(), static_cast<size_t>(cpp));
    const PaletteEntryA c = LineColour(std::string_view(line).substr(static_cast<size_t>(cpp)));
    transparent |= c.a == 0;
    const int index = static_cast<int>(colours.size());
    colours.push_back(c);
    if (cpp == 1) {
      int& slot = single[static_cast<uint8_t>(key[0])];
      // The first definition of a key wins, as with emplace below. A duplicate still takes a place
      // in `colours`, so an index stays equal to the position in the table.
      if (slot < 0) slot = index;
    } else {
      keys.emplace(key, index);
    }
  }

  // Counts table lines, duplicates included; up to 256 of them, each index fits one byte.
  const bool indexed = ncolours <= 256;
  DecodedImage im;
  im.Allocate(static_cast<int>(width), static_cast<int>(height),
              indexed ? Layout::Index8 : transparent ? Layout::A8R8G8B8 : Layout::R8G8B8);
  if (indexed) std::copy(colours.begin(), colours.end(), im.palette.begin());
  const int bpp = BytesPerPixel(im.layout);
  const size_t k = static_cast<size_t>(cpp);
  for (int y = 0; y < im.height; ++y) {
    const std::string& line = lines[1 + ncolours + y];
    // Dividing avoids the product of width and key length. With two characters per pixel, a line
    // of 7 holds 3 whole keys; what lies beyond the width is ignored.
    if (line.size() / k < size_t(width)) throw ImageError("XPM: pixel line too short");
    uint8_t* q = im.Row(y);
    for (int x = 0; x < im.width; ++x) {
      int index;
      if (k == 1) {
        index = single[static_cast<uint8_t>(line[x])];
      } else {
        auto it = keys.find(std::string_view(line).substr(x * k, k));
        index = it == keys.end() ? -1 : it->second;
      }
      if (index < 0) throw ImageError("XPM: pixel with an undefined key");
      if (indexed) {
        q[x] = static_cast<uint8_t>(index);
      } else {
        const PaletteEntryA& c = colours[index];
        uint8_t* o = q + x * bpp;
        // Pixels are stored blue first; the fourth byte exists only in the layout chosen when a
        // transparent entry occurs.
        o[0] = c.b;
        o[1] = c.g;
        o[2] = c.r;
        if (bpp == 4) o[3] = c.a;
      }
    }
  }
  return im;
}

}  // namespace ravlo
