/*
 * Turns the raw bytes of text records into QStrings. DecodeAnsi chooses a route by character set:
 * the Cp1251 table, a Qt decoder, or a byte-by-byte mapping that also serves when Qt lacks the
 * code page or reports an error. Double-byte sets go through DecodeUnits when the caller wants
 * byte counts, since decoding the whole string at once would lose them.
 */
#include "metafile/Text.h"

#include <QStringDecoder>

#include "platform/Cp1251.h"

namespace ravlo::metafile {
namespace {

// Windows-1252's characters at 0x80-0x9F (the rest of the page is Latin-1).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

const char* CodePageName(uint8_t charset) {
  switch (charset) {
    case 128: return "Shift_JIS";
    case 129: return "EUC-KR";
    case 134: return "GBK";
    case 136: return "Big5";
    case 161: return "windows-1253";
    case 162: return "windows-1254";
    case 163: return "windows-1258";
    case 177: return "windows-1255";
    case 178: return "windows-1256";
    case 186: return "windows-1257";
    case 222: return "windows-874";
    case 238: return "windows-1250";
    default: return nullptr;
  }
}

bool DoubleByte(uint8_t charset) { return charset == 128 || charset == 129 || charset == 134 || charset == 136; }

// Shift_JIS keeps 0xA0-0xDF out of the lead range because its half-width katakana there are single
// bytes.
bool LeadByte(uint8_t charset, uint8_t b) {
  if (charset == 128) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return b >= 0x81 && b <= 0xFE;
}

// Adds one count per UTF-16 unit of the result, summing to bytes.size(): Shift_JIS 41 82 A0 gives
// two characters with counts 1, 2.
QString DecodeUnits(ByteSpan bytes, uint8_t charset, std::vector<size_t>& bytes_per_char) {
  QString out;
  QStringDecoder decoder(CodePageName(charset));
  for (size_t i = 0; i < bytes.size();) {
    // A lead byte that ends the input is taken alone, so the decoder is never handed a byte past
    // the end.
    const size_t len = LeadByte(charset, bytes.U8(i)) && i + 1 < bytes.size() ? 2 : 1;
    QString piece = decoder.isValid() ? decoder.decode(QByteArrayView(bytes.data() + i, static_cast<qsizetype>(len)))
                                      : QString(QChar(bytes.U8(i)));
    if (piece.isEmpty()) piece = QString(QChar(0xFFFD));
    // The first unit carries all the bytes and further ones 0, so a surrogate pair does not count
    // them twice.
    for (qsizetype k = 0; k < piece.size(); ++k) bytes_per_char.push_back(k == 0 ? len : 0);
    out += piece;
    i += len;
  }
  return out;
}

}  // namespace

QString DecodeAnsi(ByteSpan bytes, uint8_t charset, std::vector<size_t>* bytes_per_char) {
  if (bytes_per_char && DoubleByte(charset)) return DecodeUnits(bytes, charset, *bytes_per_char);
  if (bytes_per_char) bytes_per_char->assign(bytes.size(), 1);
  QString out;
  if (charset == 204) {  // RUSSIAN_CHARSET
    for (size_t i = 0; i < bytes.size(); ++i) out += QChar(static_cast<char16_t>(Cp1251ToUnicode(bytes.U8(i))));
    return out;
  }
  if (const char* name = CodePageName(charset)) {
    QStringDecoder decoder(name);
    if (decoder.isValid()) {
      QString s = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
      // One malformed sequence discards the whole decoded string, and the loop below maps each
      // byte to the character of the same value.
      if (!decoder.hasError()) return s;
    }
  }
  const bool latin = charset == 0 || charset == 1;  // ANSI and DEFAULT: Windows-1252
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes.U8(i);
    out += (latin && b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
  }
  return out;
}

QString DecodeUtf16(ByteSpan bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size() / 2));
  // An odd last byte is dropped: 5 bytes give 2 units.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out += QChar(bytes.U16(i));
  return out;
}

}  // namespace ravlo::metafile
