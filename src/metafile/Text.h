// Eight-bit strings of metafile text records, read in the code page that the font's character set names.
#pragma once
#include <QString>
#include <cstdint>
#include <vector>

#include "metafile/Bytes.h"

namespace ravlo::metafile {

// With bytes_per_char, also how many bytes each character came from (two for the double-byte characters
// of the East Asian code pages), so that a per-byte spacing array can be summed per character.
QString DecodeAnsi(ByteSpan bytes, uint8_t charset, std::vector<size_t>* bytes_per_char = nullptr);
// UTF-16LE code units.
QString DecodeUtf16(ByteSpan bytes);

}  // namespace ravlo::metafile
