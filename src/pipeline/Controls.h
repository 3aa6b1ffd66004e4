// The control table: one row per value of Options, naming the dialog's control that holds it, how it holds
// it (kind, range, designed value: the member initialiser of Options), and where Settings.dat keeps it. The
// settings record's codec (SettingsRecord.h), the dialogs' binder (app/ControlBinder.h), --set and the
// friendly flags of ravlo-batch and its --help and --controls all read this one table.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "pipeline/Options.h"

namespace ravlo {

// The offset of values that the record has no room for: they are kept in a small text file beside it.
constexpr int kExtendedValue = -2;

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

// Checks a radio button and unchecks the others of its group.
void CheckRadio(Options& o, const ControlBinding& control);

// A value as --set takes it and the second settings file keeps it: Booleans 0 or 1, numbers in decimal,
// texts as they are.
std::string ControlValueText(const Options& o, const ControlBinding& control);

// The numbers a slider shows (its range plus its shown offset); lists and pages: their item range.
int ShownMin(const ControlBinding& control);
int ShownMax(const ControlBinding& control);
// The number the control shows in its designed state.
int ShownDefault(const ControlBinding& control);

}  // namespace ravlo
