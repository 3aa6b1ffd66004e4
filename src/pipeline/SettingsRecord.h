// The settings record: the 1976-byte record of Settings.dat (little-endian, no header) and its mapping to
// and from Options, both ways, through one table of the dialogs' controls. The same table lets a front end
// set any value by its control's name.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "pipeline/Options.h"

namespace ravlo {

constexpr size_t kSettingsRecordSize = 1976;
// The offset of values that the record has no room for: they are kept in a small text file beside it.
constexpr int kExtendedValue = -2;
using SettingsRecord = std::array<uint8_t, kSettingsRecordSize>;

// How a control holds its value, and so how it is stored and restored.
enum class ControlKind {
  Check,   // check box: Boolean
  Radio,   // radio button: Boolean; checking one unchecks the others of its group
  Slider,  // track bar: integer position, kept within [min, max]
  List,    // list box: item index, -1 for none; an index outside [min, max] selects nothing
  Page,    // page control: active page index; an index outside [min, max] leaves no page active
  Text,    // edit or file name: text of at most `capacity` characters in the record
  Colour,  // colour value 0x00BBGGRR
};

using OptionsField =
    std::variant<bool Options::*, int Options::*, std::string Options::*, uint32_t Options::*>;

struct ControlBinding {
  const char* dialog;  // "FormSize", "FormName", "FormFormat", "FormGl", "FormLogotip", "FormWarning", ...
  const char* name;    // the control's name ("RzEditPix"); the folders and the logo file by their field names
  ControlKind kind;
  OptionsField field;
  int offset;          // in the record; -1 for values the settings file does not keep, kExtendedValue for
                       // values kept in the second file beside it (ExtendedSettingsPath)
  int group = 0;       // radio buttons: their group (0 for other kinds)
  int min = 0, max = 0;  // sliders, lists and pages
  int capacity = 0;    // texts
  int shown_offset = 0;  // sliders: the number shown beside the slider is its position plus this
};

// Every value of Options, in the record's order (the values the record does not keep come last).
std::span<const ControlBinding> ControlTable();

// The control of a name: "RzTrackBarJPG", or qualified with its dialog: "FormLogotip.RzPageControl1". A bare
// name that two dialogs share means the first in the table (RzPageControl1: the output format's page).
const ControlBinding* FindControl(const std::string& name);

// Sets one value from its text as typed: Booleans "0" or "1", integers in decimal within the control's
// range, colours in decimal or 0x-hexadecimal, texts as they are. Checking a radio button unchecks the
// others of its group. Returns an error text, or nothing on success.
std::optional<std::string> SetControl(Options& o, const ControlBinding& control, const std::string& value);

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
