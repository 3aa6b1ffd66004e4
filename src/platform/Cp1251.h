// Windows-1251 texts: the code page of the settings file and of the dialogs' key filters.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace ravlo {

// The Windows-1251 byte of one Unicode character, or nothing when the code page has no such character.
std::optional<uint8_t> UnicodeToCp1251(char32_t c);
// The Unicode character of one Windows-1251 byte (the one unassigned byte, 0x98, gives U+FFFD).
char32_t Cp1251ToUnicode(uint8_t b);

// UTF-8 to Windows-1251; false (and out unchanged) when a character has no byte in the code page.
bool Utf8ToCp1251(const std::string& utf8, std::string& out);
// Windows-1251 to UTF-8.
std::string Cp1251ToUtf8(const std::string& cp1251);

}  // namespace ravlo
