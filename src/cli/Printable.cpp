/*
 * Decodes UTF-8 strictly and uses that to turn arbitrary bytes into text that fits on one printed
 * line.
 */
#include "cli/Printable.h"

#include <cstdint>
#include <cstdio>

namespace ravlo::cli {

namespace {

void Hex(std::string& out, const char* prefix, unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%s%02X", prefix, value);
  out += buf;
}

}  // namespace

size_t Utf8Length(const std::string& s, size_t i, uint32_t& code) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
  const uint8_t lead = b(0);
  size_t n = 0;
  // C0 and C1 could only start overlong forms, and leads above F4 pass U+10FFFF. With C2 as the
  // lowest lead, two bytes give at least U+0080, so they need no overlong test below.
  if (lead >= 0xC2 && lead <= 0xDF) n = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4, code = lead & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    // For C3 A9 the lead leaves 3, and 3 shifted by six plus 29 hex makes U+00E9.
    code = (code << 6) | (b(k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return n;
}

std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      // Doubling the backslash keeps a typed \n distinct from a real new line.
      if (c == '\\') out += "\\\\";
      else if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else if (c < 0x20 || c == 0x7F) Hex(out, "\\x", c);
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    uint32_t code = 0;
    const size_t n = Utf8Length(text, i, code);
    if (n == 0) {
      Hex(out, "\\x", c);
      // Only one byte is skipped, so E2 82 41 prints as \xE2\x82A and the letter survives.
      ++i;
    } else if (code <= 0x9F) {
      Hex(out, "\\u00", code);
      i += n;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace ravlo::cli
