// Names and texts as ravlo-batch prints them: one line each, whatever bytes the name holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace ravlo::cli {

// The text with every character that could break or forge a line of the report, or steer the terminal,
// written as an escape: a backslash as \\, tab, new line and carriage return as \t, \n and \r, the other
// control characters (C0, DEL and the C1 range U+0080..U+009F) as \xHH or \u00HH, and bytes that are not
// UTF-8 as \xHH. Everything else (letters of any script included) stays as it is.
std::string Printable(const std::string& text);

// The length of the well-formed UTF-8 sequence of two to four bytes at text[i], its code point in `code`;
// 0 for anything else (a single byte, overlong forms, surrogates, a cut sequence).
size_t Utf8Length(const std::string& text, size_t i, uint32_t& code);

}  // namespace ravlo::cli
