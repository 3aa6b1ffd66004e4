// Eight-bit strings of metafile text records, read in the code page that the font's character set names.
#pragma once
#include <QString>
#include <cstdint>

#include "platform/qt/metafile/Bytes.h"

namespace ravlo::metafile {

QString DecodeAnsi(ByteSpan bytes, uint8_t charset);
// UTF-16LE code units.
QString DecodeUtf16(ByteSpan bytes);

}  // namespace ravlo::metafile
