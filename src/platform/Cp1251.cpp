/*
 * Converts text between UTF-8 and code page 1251, one character per byte. Both directions meet in
 * Unicode code points: ASCII is unchanged, the block from 0xC0 is computed by offset and the 64
 * bytes between come from a table, searched linearly on the way back.
 */
#include "platform/Cp1251.h"

namespace ravlo {

namespace {
// Unicode of the bytes 0x80..0xBF (0xC0..0xFF are U+0410..U+044F in order).
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// The lead byte tells the length and each later byte carries 6 bits: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}
}  // namespace

char32_t Cp1251ToUnicode(uint8_t b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  return kHigh[b - 0x80];
}

std::optional<uint8_t> UnicodeToCp1251(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<uint8_t>(0xC0 + (c - 0x0410));
  // The table holds 0xFFFD for byte 0x98, which has no character; without this test the search
  // would return that byte.
  if (c == 0xFFFD) return std::nullopt;
  for (int i = 0; i < 64; ++i)
    if (kHigh[i] == c) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

// Decodes one sequence at a time: D0 90 gives 0x10 << 6 | 0x10 = 0x0410, stored as 0xC0. Malformed
// input or a character outside the code page returns false.
bool Utf8ToCp1251(const std::string& utf8, std::string& out) {
  std::string result;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    int len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else return false;
    // Rejects a sequence cut off by the end of the string before its later bytes are read.
    if (i + len > utf8.size()) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    auto b = UnicodeToCp1251(cp);
    if (!b) return false;
    result += static_cast<char>(*b);
    i += len;
  }
  // Assigned only after full success, so a failed call leaves out untouched.
  out = std::move(result);
  return true;
}

std::string Cp1251ToUtf8(const std::string& cp1251) {
  std::string s;
  for (unsigned char b : cp1251) AppendUtf8(s, Cp1251ToUnicode(b));
  return s;
}

}  // namespace ravlo
