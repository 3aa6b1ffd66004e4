// The settings record's codec: the 1976-byte record of Settings.dat (little-endian, no header) and its
// second file of key=value lines, both mapped to and from Options through the control table
// (pipeline/Controls.h, included here for the record's callers).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pipeline/Controls.h"
#include "pipeline/Options.h"

namespace ravlo {

constexpr size_t kSettingsRecordSize = 1976;
using SettingsRecord = std::array<uint8_t, kSettingsRecordSize>;

// The record of the options. Texts are stored in Windows-1251, cut to their capacity. A text holding a
// character that Windows-1251 lacks (or that is not valid UTF-8) cannot be stored faithfully: it is stored
// empty, never as another text, and the control's name is added to `unstorable`.
SettingsRecord EncodeSettings(const Options& o, std::vector<std::string>* unstorable = nullptr);

// The options of a record, as loading puts them into the controls: any byte other than 0 checks, radio
// buttons are set in file order (the last checked one of a group wins), sliders keep within their range,
// an out-of-range list or page index selects nothing. A radio group left with nothing checked gets its
// designed default back. Values the record does not keep are the designed defaults. Never fails.
Options DecodeSettings(std::span<const uint8_t, kSettingsRecordSize> record);

// Settings.dat on disk.
enum class SettingsFileState {
  Loaded,      // the first 1976 bytes were read (a longer file's rest is ignored)
  Missing,     // no file: the designed defaults
  TooShort,    // shorter than one record: the designed defaults; the next save writes a whole record
  Unreadable,  // the file exists but cannot be read: the designed defaults
};
struct LoadedSettings {
  Options options;
  SettingsFileState state = SettingsFileState::Missing;
  std::string detail;  // what went wrong, for a message
};
// Loads the record and, when present, the values of its second file (read leniently: an unknown name or a
// value out of range is left at its default).
LoadedSettings LoadSettingsFile(const std::string& path);

// The second file of a settings record, beside it: the record's name with ".ext" in place of its extension
// ("Settings.dat" -> "Settings.ext"). A text of "Dialog.Control=value" lines (values as --set takes them),
// '#' lines being comments, for the values the 1976-byte record has no room for, so that files of earlier
// versions keep their exact length and layout.
std::string ExtendedSettingsPath(const std::string& record_path);
std::string EncodeExtendedSettings(const Options& o);
void DecodeExtendedSettings(const std::string& text, Options& o);

// Writes the record and its second file safely (a failed save keeps the previous files). Returns the controls whose text could not
// be stored (see EncodeSettings). Throws FileWriteError.
std::vector<std::string> SaveSettingsFile(const std::string& path, const Options& o);

}  // namespace ravlo
