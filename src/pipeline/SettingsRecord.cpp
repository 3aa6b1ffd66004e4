#include "pipeline/SettingsRecord.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <type_traits>
#include <unistd.h>
#include <variant>

#include "encoders/MetadataBlocks.h"
#include "pipeline/BatchError.h"
#include "pipeline/OutputFormats.h"
#include "pixel/Filters.h"
#include "platform/Cp1251.h"
#include "platform/OpenFile.h"
#include "platform/SafeFile.h"

namespace ravlo {

namespace {

using K = ControlKind;
using O = Options;

enum Group { kNoGroup, kSizeGroup, kNameGroup, kBmpGroup, kTgaGroup, kIcoGroup, kAnchorGroup, kLogoSizeGroup,
             kOutImageGroup };

constexpr ControlBinding Check(const char* d, const char* n, bool O::*f, int off) { return {d, n, K::Check, f, off}; }
constexpr ControlBinding Radio(const char* d, const char* n, bool O::*f, int off, int group) {
  return {d, n, K::Radio, f, off, group};
}
constexpr ControlBinding Int(const char* d, const char* n, K kind, int O::*f, int off, int min, int max) {
  return {d, n, kind, f, off, kNoGroup, min, max};
}
// A slider whose shown number differs from its position.
constexpr ControlBinding Shown(ControlBinding c, int offset) {
  c.shown_offset = offset;
  return c;
}
constexpr ControlBinding Text(const char* d, const char* n, std::string O::*f, int off, int capacity) {
  return {d, n, K::Text, f, off, kNoGroup, 0, 0, capacity};
}

const ControlBinding kTable[] = {
    Radio("FormSize", "RzNoChSize", &O::RzNoChSize, 0x000, kSizeGroup),
    Radio("FormSize", "RzChSizePix", &O::RzChSizePix, 0x001, kSizeGroup),
    Radio("FormSize", "RzChSizeProc", &O::RzChSizeProc, 0x002, kSizeGroup),
    Radio("FormSize", "RzChSizeSm", &O::RzChSizeSm, 0x003, kSizeGroup),
    Radio("FormSize", "RzChSizeMm", &O::RzChSizeMm, 0x004, kSizeGroup),
    Radio("FormSize", "RzChSizePol", &O::RzChSizePol, 0x005, kSizeGroup),
    Text("FormSize", "RzEditPix", &O::RzEditPix, 0x006, 5),
    Text("FormSize", "RzEditProc", &O::RzEditProc, 0x00C, 5),
    Text("FormSize", "RzEditSm", &O::RzEditSm, 0x012, 5),
    Text("FormSize", "RzEditMm", &O::RzEditMm, 0x018, 5),
    Text("FormSize", "RzEditWith", &O::RzEditWith, 0x01E, 5),
    Text("FormSize", "RzEditHight", &O::RzEditHight, 0x024, 5),
    Radio("FormName", "RzNoChName", &O::RzNoChName, 0x02A, kNameGroup),
    Radio("FormName", "RzAddTrumb", &O::RzAddTrumb, 0x02B, kNameGroup),
    Radio("FormName", "RzChPorNumber", &O::RzChPorNumber, 0x02C, kNameGroup),
    Radio("FormName", "RzWithCifry", &O::RzWithCifry, 0x02D, kNameGroup),
    Radio("FormName", "RzWithCifryCherez", &O::RzWithCifryCherez, 0x02E, kNameGroup),
    Radio("FormName", "RzAddWord", &O::RzAddWord, 0x02F, kNameGroup),
    Radio("FormName", "RzChWordAddNumber", &O::RzChWordAddNumber, 0x030, kNameGroup),
    Text("FormName", "RzEditStartCifry", &O::RzEditStartCifry, 0x031, 15),
    Text("FormName", "RzEditStartCyfryCherez", &O::RzEditStartCyfryCherez, 0x041, 15),
    Text("FormName", "RzEditCherez", &O::RzEditCherez, 0x051, 5),
    Text("FormName", "RzEditAddWord", &O::RzEditAddWord, 0x057, 250),
    Text("FormName", "RzEditAddWordAndCifru", &O::RzEditAddWordAndCifru, 0x152, 250),
    Int("FormFormat", "RzPageControl1", K::Page, &O::FormatPage, 0x250, 0, kFormatPageCount - 1),
    Int("FormFormat", "RzComboBoxFilter", K::List, &O::RzComboBoxFilter, 0x254, 0, kFilterCount),
    Shown(Int("FormFormat", "RzChet", K::Slider, &O::RzChet, 0x258, 1, 41), -1),  // sharpness shows 0..40
    Int("FormFormat", "RzTrackBarJPG", K::Slider, &O::RzTrackBarJPG, 0x25C, 1, 100),
    Radio("FormFormat", "RzRadioButtonBMP1bit", &O::RzRadioButtonBMP1bit, 0x260, kBmpGroup),
    Radio("FormFormat", "RzRadioButtonBMP4bits", &O::RzRadioButtonBMP4bits, 0x261, kBmpGroup),
    Radio("FormFormat", "RzRadioButtonBMP8bits", &O::RzRadioButtonBMP8bits, 0x262, kBmpGroup),
    Radio("FormFormat", "RzRadioButtonBMP16bits", &O::RzRadioButtonBMP16bits, 0x263, kBmpGroup),
    Radio("FormFormat", "RzRadioButtonBMP24bits", &O::RzRadioButtonBMP24bits, 0x264, kBmpGroup),
    Radio("FormFormat", "RzRadioButtonBMP32bits", &O::RzRadioButtonBMP32bits, 0x265, kBmpGroup),
    Int("FormFormat", "RzTrackBarPNG", K::Slider, &O::RzTrackBarPNG, 0x268, 0, 9),
    Radio("FormFormat", "RzRadioButtonTGA1bit", &O::RzRadioButtonTGA1bit, 0x26C, kTgaGroup),
    Radio("FormFormat", "RzRadioButtonTGA4bit", &O::RzRadioButtonTGA4bit, 0x26D, kTgaGroup),
    Radio("FormFormat", "RzRadioButtonTGA8bit", &O::RzRadioButtonTGA8bit, 0x26E, kTgaGroup),
    Radio("FormFormat", "RzRadioButtonTGA16bit", &O::RzRadioButtonTGA16bit, 0x26F, kTgaGroup),
    Radio("FormFormat", "RzRadioButtonTGA24bit", &O::RzRadioButtonTGA24bit, 0x270, kTgaGroup),
    Radio("FormFormat", "RzRadioButtonTGA32bit", &O::RzRadioButtonTGA32bit, 0x271, kTgaGroup),
    Check("FormFormat", "RzCheckBoxTGARLE", &O::RzCheckBoxTGARLE, 0x272),
    Radio("FormFormat", "RzRadioButton16Colors", &O::RzRadioButton16Colors, 0x273, kIcoGroup),
    Radio("FormFormat", "RzRadioButton256Colors", &O::RzRadioButton256Colors, 0x274, kIcoGroup),
    Int("FormFormat", "RzComboBoxGIFCompr", K::List, &O::RzComboBoxGIFCompr, 0x278, 0, 1),
    Int("FormFormat", "RzComboBoxGIFDither", K::List, &O::RzComboBoxGIFDither, 0x27C, 0, 6),
    Int("FormFormat", "RzComboBoxGIFReduction", K::List, &O::RzComboBoxGIFReduction, 0x280, 0, 6),
    Text("FormGl", "SourceFolder", &O::SourceFolder, 0x284, 255),
    Text("FormGl", "DestFolder", &O::DestFolder, 0x384, 255),
    Text("FormLogotip", "LogoFile", &O::LogoFile, 0x484, 255),
    Radio("FormLogotip", "RzRadioButtonLogVL", &O::RzRadioButtonLogVL, 0x584, kAnchorGroup),
    Radio("FormLogotip", "RzRadioButtonLogNL", &O::RzRadioButtonLogNL, 0x585, kAnchorGroup),
    Radio("FormLogotip", "RzRadioButtonLogVP", &O::RzRadioButtonLogVP, 0x586, kAnchorGroup),
    Radio("FormLogotip", "RzRadioButtonLogNP", &O::RzRadioButtonLogNP, 0x587, kAnchorGroup),
    Radio("FormLogotip", "RzRadioButtonLogCenter", &O::RzRadioButtonLogCenter, 0x588, kAnchorGroup),
    Int("FormLogotip", "RzTrackBarLogTransparent", K::Slider, &O::RzTrackBarLogTransparent, 0x58C, 0, 255),
    Int("FormLogotip", "RzTrackBarLogRotate", K::Slider, &O::RzTrackBarLogRotate, 0x590, 0, 360),
    Int("FormLogotip", "RzPageControl1", K::Page, &O::LogoPage, 0x594, 0, 1),
    Text("FormLogotip", "RzEditTextLogotipa", &O::RzEditTextLogotipa, 0x598, 255),
    Int("FormLogotip", "RzComboBoxFontSize", K::List, &O::RzComboBoxFontSize, 0x698, 0, 15),
    Text("FormLogotip", "RzFontComboBoxFont", &O::RzFontComboBoxFont, 0x69C, 255),
    Int("FormLogotip", "RzComboBoxStyle", K::List, &O::RzComboBoxStyle, 0x79C, 0, 3),
    // The colour list's length is the colour box's; any index is kept.
    Int("FormLogotip", "RzColorComboBoxColor", K::List, &O::RzColorComboBoxColor, 0x7A0, 0, INT_MAX),
    Radio("FormLogotip", "RzRadioButtonNoSizeLogotip", &O::RzRadioButtonNoSizeLogotip, 0x7A4, kLogoSizeGroup),
    Radio("FormLogotip", "RzRadioButtonSizeLogotip", &O::RzRadioButtonSizeLogotip, 0x7A5, kLogoSizeGroup),
    Text("FormLogotip", "RzEditSizeLogotip", &O::RzEditSizeLogotip, 0x7A6, 4),
    Check("FormLogotip", "RzCheckBoxLogoOutImage", &O::RzCheckBoxLogoOutImage, 0x7AB),
    Radio("FormLogotip", "RzRadioButtonOutImageBottem", &O::RzRadioButtonOutImageBottem, 0x7AC, kOutImageGroup),
    Radio("FormLogotip", "RzRadioButtonOutImageRight", &O::RzRadioButtonOutImageRight, 0x7AD, kOutImageGroup),
    Check("FormLogotip", "LogAddFon", &O::LogAddFon, 0x7AE),
    {"FormLogotip", "RzColorComboBoxLogFon", K::Colour, &O::RzColorComboBoxLogFon, 0x7B0},
    Check("FormLogotip", "RzCheckBoxLogotip", &O::RzCheckBoxLogotip, 0x7B4),
    // Not kept by the settings file.
    Int("FormLogotip", "RzTrackBarLogX", K::Slider, &O::RzTrackBarLogX, -1, 0, INT_MAX),
    Int("FormLogotip", "RzTrackBarLogY", K::Slider, &O::RzTrackBarLogY, -1, 0, INT_MAX),
    Check("FormWarning", "RzCheckBoxWarning", &O::RzCheckBoxWarning, -1),
    Check("FormWarningLog", "RzCheckBoxWarningLog", &O::RzCheckBoxWarningLog, -1),
    // Kept in the second file.
    Check("FormSize", "RzCheckBoxNoEnlarge", &O::RzCheckBoxNoEnlarge, kExtendedValue),
    Int("FormName", "RzComboBoxExisting", K::List, &O::RzComboBoxExisting, kExtendedValue, kExistingAsk,
        kExistingRename),
    Int("FormFormat", "RzComboBoxMetadata", K::List, &O::RzComboBoxMetadata, kExtendedValue,
        static_cast<int>(MetadataPolicy::All), static_cast<int>(MetadataPolicy::None)),
};

void Put32(SettingsRecord& r, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(std::span<const uint8_t, kSettingsRecordSize> r, int at) {
  return r[at] | (r[at + 1] << 8) | (r[at + 2] << 16) | (static_cast<uint32_t>(r[at + 3]) << 24);
}

void CheckRadio(Options& o, const ControlBinding& c) {
  for (const ControlBinding& other : kTable)
    if (other.kind == K::Radio && other.group == c.group) o.*std::get<bool O::*>(other.field) = false;
  o.*std::get<bool O::*>(c.field) = true;
}

// The value an integer control holds after being set to v.
int Settle(const ControlBinding& c, int v) {
  if (c.kind == K::Slider) return std::clamp(v, c.min, c.max);
  if (v < c.min || v > c.max) return -1;  // lists and pages: nothing selected
  return v;
}

}  // namespace

std::span<const ControlBinding> ControlTable() { return kTable; }

const ControlBinding* FindControl(const std::string& name) {
  const size_t dot = name.find('.');
  for (const ControlBinding& c : kTable) {
    if (dot == std::string::npos ? name == c.name
                                 : name.compare(0, dot, c.dialog) == 0 && dot == std::strlen(c.dialog) &&
                                       name.compare(dot + 1, std::string::npos, c.name) == 0)
      return &c;
  }
  return nullptr;
}

std::optional<std::string> SetControl(Options& o, const ControlBinding& c, const std::string& value) {
  const std::string who = std::string(c.dialog) + "." + c.name;
  switch (c.kind) {
    case K::Check:
    case K::Radio: {
      if (value != "0" && value != "1") return who + " takes 0 or 1, not '" + value + "'";
      if (c.kind == K::Radio && value == "1") CheckRadio(o, c);
      else o.*std::get<bool O::*>(c.field) = value == "1";
      return std::nullopt;
    }
    case K::Slider:
    case K::List:
    case K::Page: {
      int v;
      try {
        v = StrToInt(value);
      } catch (const ConversionError&) {
        return who + " takes a whole number, not '" + value + "'";
      }
      const bool none = c.kind != K::Slider && v == -1;
      if (!none && (v < c.min || v > c.max)) {
        std::string range = std::to_string(c.min) + (c.max == INT_MAX ? " or more" : ".." + std::to_string(c.max));
        if (c.kind != K::Slider) range += " (or -1 for none)";
        return who + " takes " + range + ", not " + value;
      }
      o.*std::get<int O::*>(c.field) = v;
      return std::nullopt;
    }
    case K::Text:
      o.*std::get<std::string O::*>(c.field) = value;
      return std::nullopt;
    case K::Colour: {
      const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
      const std::string digits = hex ? value.substr(2) : value;
      if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return who + " takes a colour value, not '" + value + "'";
      uint64_t v = 0;
      for (char ch : digits) {
        int d = ch >= '0' && ch <= '9' ? ch - '0'
                : hex && ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : hex && ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
        if (d < 0) return who + " takes a colour value, not '" + value + "'";
        v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
      }
      if (v > UINT32_MAX) return who + " takes a colour value, not '" + value + "'";
      o.*std::get<uint32_t O::*>(c.field) = static_cast<uint32_t>(v);
      return std::nullopt;
    }
  }
  return who + ": unknown control kind";
}

SettingsRecord EncodeSettings(const Options& o, std::vector<std::string>* unstorable) {
  SettingsRecord r{};
  for (const ControlBinding& c : kTable) {
    if (c.offset < 0) continue;
    switch (c.kind) {
      case K::Check:
      case K::Radio: r[c.offset] = o.*std::get<bool O::*>(c.field) ? 1 : 0; break;
      case K::Slider:
      case K::List:
      case K::Page: Put32(r, c.offset, static_cast<uint32_t>(o.*std::get<int O::*>(c.field))); break;
      case K::Colour: Put32(r, c.offset, o.*std::get<uint32_t O::*>(c.field)); break;
      case K::Text: {
        std::string bytes;
        if (!Utf8ToCp1251(o.*std::get<std::string O::*>(c.field), bytes)) {
          bytes.clear();
          if (unstorable) unstorable->push_back(c.name);
        }
        const size_t n = std::min<size_t>(bytes.size(), static_cast<size_t>(c.capacity));
        r[c.offset] = static_cast<uint8_t>(n);
        std::memcpy(r.data() + c.offset + 1, bytes.data(), n);
        break;
      }
    }
  }
  return r;
}

Options DecodeSettings(std::span<const uint8_t, kSettingsRecordSize> r) {
  Options o;
  for (const ControlBinding& c : kTable) {
    if (c.offset < 0) continue;
    switch (c.kind) {
      case K::Check: o.*std::get<bool O::*>(c.field) = r[c.offset] != 0; break;
      case K::Radio:
        if (r[c.offset] != 0) CheckRadio(o, c);
        else o.*std::get<bool O::*>(c.field) = false;
        break;
      case K::Slider:
      case K::List:
      case K::Page: o.*std::get<int O::*>(c.field) = Settle(c, static_cast<int>(Get32(r, c.offset))); break;
      case K::Colour: o.*std::get<uint32_t O::*>(c.field) = Get32(r, c.offset); break;
      case K::Text: {
        const size_t n = std::min<size_t>(r[c.offset], static_cast<size_t>(c.capacity));
        o.*std::get<std::string O::*>(c.field) =
            Cp1251ToUtf8(std::string(reinterpret_cast<const char*>(r.data()) + c.offset + 1, n));
        break;
      }
    }
  }
  // A group with nothing checked (a damaged file) falls back to its designed choice.
  const Options defaults;
  for (const ControlBinding& c : kTable) {
    if (c.kind != K::Radio) continue;
    bool any = false;
    for (const ControlBinding& other : kTable)
      if (other.kind == K::Radio && other.group == c.group && o.*std::get<bool O::*>(other.field)) any = true;
    if (!any)
      for (const ControlBinding& other : kTable)
        if (other.kind == K::Radio && other.group == c.group)
          o.*std::get<bool O::*>(other.field) = defaults.*std::get<bool O::*>(other.field);
  }
  return o;
}

LoadedSettings LoadSettingsFile(const std::string& path) {
  LoadedSettings result;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    result.state = SettingsFileState::Missing;
    return result;
  }
  // Opened without waiting: a named pipe or device in its place is refused, not waited on.
  std::string reason;
  const int fd = OpenRegularFile(path, reason);
  if (fd < 0) {
    result.state = SettingsFileState::Unreadable;
    result.detail = "cannot open " + path + ": " + reason;
    return result;
  }
  SettingsRecord r{};
  size_t got = 0;
  bool failed = false;
  while (got < r.size()) {
    const ssize_t n = ::read(fd, r.data() + got, r.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (failed) {
    result.state = SettingsFileState::Unreadable;
    result.detail = "cannot read " + path;
    return result;
  }
  if (got < r.size()) {
    result.state = SettingsFileState::TooShort;
    result.detail = path + " holds " + std::to_string(got) + " bytes, not a whole settings record of " +
                    std::to_string(kSettingsRecordSize);
    return result;
  }
  result.options = DecodeSettings(r);
  result.state = SettingsFileState::Loaded;
  // The second file, when there is one and it can be read without waiting.
  const std::string ext = ExtendedSettingsPath(path);
  std::string text;
  if (ReadRegularFile(ext, text, reason)) DecodeExtendedSettings(text, result.options);
  return result;
}

std::string ExtendedSettingsPath(const std::string& record_path) {
  const size_t slash = record_path.find_last_of('/');
  const size_t dot = record_path.find_last_of('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_ext ? record_path.substr(0, dot) : record_path) + ".ext";
}

std::string EncodeExtendedSettings(const Options& o) {
  std::string text =
      "# Ravlo: the settings that Settings.dat has no room for, one Dialog.Control=value a line.\n";
  for (const ControlBinding& c : kTable) {
    if (c.offset != kExtendedValue) continue;
    const std::string value = std::visit(
        [&](auto field) -> std::string {
          using T = std::remove_cvref_t<decltype(o.*field)>;
          if constexpr (std::is_same_v<T, bool>) return o.*field ? "1" : "0";
          else if constexpr (std::is_same_v<T, std::string>) return o.*field;
          else return std::to_string(o.*field);
        },
        c.field);
    text += std::string(c.dialog) + "." + c.name + "=" + value + "\n";
  }
  return text;
}

void DecodeExtendedSettings(const std::string& text, Options& o) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const ControlBinding* c = FindControl(line.substr(0, eq));
    // Only the values of this file: a line cannot change what the record holds.
    if (c && c->offset == kExtendedValue) (void)SetControl(o, *c, line.substr(eq + 1));
  }
}

std::vector<std::string> SaveSettingsFile(const std::string& path, const Options& o) {
  std::vector<std::string> unstorable;
  const SettingsRecord r = EncodeSettings(o, &unstorable);
  WriteFileSafely(path, r);
  const std::string ext = EncodeExtendedSettings(o);
  WriteFileSafely(ExtendedSettingsPath(path), std::span(reinterpret_cast<const uint8_t*>(ext.data()), ext.size()));
  return unstorable;
}

}  // namespace ravlo
