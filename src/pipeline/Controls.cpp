/*
 * Binds each dialog value to its field of Options through one constant table, and reads, sets and
 * describes values by way of that table. A caller finds a row by name with FindControl, or walks
 * the rows of ControlTable, and passes the row with an Options to SetControl or ControlValueText.
 * The row's kind decides how SetControl checks a text, and the type of its member pointer decides
 * how the field is reached. The table never changes and holds no values itself, so the only state
 * written is the Options the caller passes in. Checks at compile time tie the table to the logo
 * lists.
 */
#include "pipeline/Controls.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>
#include <variant>

#include "logo/Logo.h"
#include "pipeline/BatchError.h"
#include "pipeline/ControlLists.h"
#include "pipeline/OutputFormats.h"

namespace ravlo {

namespace {

using K = ControlKind;
using O = Options;

// Radio rows with the same group number exclude one another, which is what CheckRadio goes by.
// Rows of numbers and texts pass kNoGroup to fill the place before their range or capacity.
enum Group { kNoGroup, kSizeGroup, kNameGroup, kBmpGroup, kTgaGroup, kIcoGroup, kAnchorGroup, kLogoSizeGroup,
             kOutImageGroup };

// The type of the member pointer must suit the kind: bool for Check and Radio, int for Slider,
// List and Page, std::string for Text, uint32_t for Colour. SetControl picks the type by the kind,
// and std::get throws std::bad_variant_access when the row holds another one.
constexpr ControlBinding Check(const char* d, const char* n, bool O::*f, int off) { return {d, n, K::Check, f, off}; }
constexpr ControlBinding Radio(const char* d, const char* n, bool O::*f, int off, int group) {
  return {d, n, K::Radio, f, off, group};
}
// Both ends of the range belong to it. A list or page also accepts -1, which is not part of
// min..max (see SetControl).
constexpr ControlBinding Int(const char* d, const char* n, K kind, int O::*f, int off, int min, int max) {
  return {d, n, kind, f, off, kNoGroup, min, max};
}
// A slider whose shown number differs from its position.
constexpr ControlBinding Shown(ControlBinding c, int offset) {
  // The row arrives by value, so the changed copy can go straight into the table. The offset is
  // added to a position to get the number shown: position 1 with offset -1 shows as 0.
  c.shown_offset = offset;
  return c;
}
// The two zeros stand in the places of min and max, which a text does not use. The record's
// offsets leave capacity + 1 bytes for a text: RzEditPix at 0x006 with capacity 5 reaches to
// 0x00C, where RzEditProc begins. A changed capacity would therefore shift the rows after it.
constexpr ControlBinding Text(const char* d, const char* n, std::string O::*f, int off, int capacity) {
  return {d, n, K::Text, f, off, kNoGroup, 0, 0, capacity};
}

// The control table: one row per value of Options, in the record's order. Rows the record does not keep
// (offset -1) follow, then the rows kept in the second file (kExtendedValue), where a new control goes: one
// row here and one field of Options, with a list's range taken from its items (LastItem, ControlLists.h).
constexpr ControlBinding kTable[] = {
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
    Int("FormFormat", "RzComboBoxFilter", K::List, &O::RzComboBoxFilter, 0x254, 0, LastItem(kFilterItems)),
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
    Int("FormFormat", "RzComboBoxGIFCompr", K::List, &O::RzComboBoxGIFCompr, 0x278, 0, LastItem(kGifCompressionItems)),
    Int("FormFormat", "RzComboBoxGIFDither", K::List, &O::RzComboBoxGIFDither, 0x27C, 0, LastItem(kGifDitherItems)),
    Int("FormFormat", "RzComboBoxGIFReduction", K::List, &O::RzComboBoxGIFReduction, 0x280, 0,
        LastItem(kGifPaletteItems)),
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
    Check("FormSize", "RzCheckBoxFast", &O::RzCheckBoxFast, kExtendedValue),
    Check("FormSize", "RzCheckBoxExif", &O::RzCheckBoxExif, kExtendedValue),
    Int("FormName", "RzComboBoxExisting", K::List, &O::RzComboBoxExisting, kExtendedValue, kExistingAsk,
        kExistingRename),
    Int("FormFormat", "RzTrackBarWEBP", K::Slider, &O::RzTrackBarWEBP, kExtendedValue, 1, 100),
    Check("FormFormat", "RzCheckBoxWEBPLossless", &O::RzCheckBoxWEBPLossless, kExtendedValue),
    Int("FormFormat", "RzTrackBarAVIF", K::Slider, &O::RzTrackBarAVIF, kExtendedValue, 1, 100),
    Int("FormFormat", "RzTrackBarAVIFSpeed", K::Slider, &O::RzTrackBarAVIFSpeed, kExtendedValue, 0, 10),
    Int("FormFormat", "RzComboBoxMetadata", K::List, &O::RzComboBoxMetadata, kExtendedValue, 0,
        LastItem(kMetadataItems)),
};

// Usable in constant expressions, which the checks below need. The loop stops at the first
// difference or at the end of a, so the strings are equal only if both stand at their terminator:
// "ab" against "abc" ends with 0 against 'c' and gives false.
constexpr bool Same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
// Each comparison adds 0 or 1, so the result is the number of radio rows in the group, 5 for
// kAnchorGroup.
constexpr int RadiosOf(int group) {
  int n = 0;
  for (const ControlBinding& c : kTable) n += c.kind == K::Radio && c.group == group;
  return n;
}
// Looks at the control name alone, without the dialog, since the group already narrows the search
// to one dialog's buttons.
constexpr bool IsRadioOf(const char* name, int group) {
  for (const ControlBinding& c : kTable)
    if (c.kind == K::Radio && c.group == group && Same(c.name, name)) return true;
  return false;
}
// The logo positions' list names every button of the anchor group, once.
static_assert(RadiosOf(kAnchorGroup) == static_cast<int>(std::size(kLogoPositionItems)));
// The position list refers to buttons by their name as text, which the compiler cannot check by
// itself. With this test, renaming a button in only one of the two places stops the build.
static_assert([] {
  for (const auto& item : kLogoPositionItems)
    if (!IsRadioOf(item.value, kAnchorGroup)) return false;
  return true;
}());
// The font colour is an item of the colour list.
static_assert(Options().RzColorComboBoxColor >= 0 && Options().RzColorComboBoxColor < kLogoListColours);

}  // namespace

// The span refers to a constant array that lasts as long as the program, so callers may keep it
// and pointers to its rows.
std::span<const ControlBinding> ControlTable() { return kTable; }

// Expects a radio row. The whole group is cleared first, c included, and c is set afterwards; in
// the other order the loop would clear it again. Choosing RzChSizeProc, for example, clears all
// six size buttons and then sets that one, so exactly one stays on.
void CheckRadio(Options& o, const ControlBinding& c) {
  for (const ControlBinding& other : kTable)
    if (other.kind == K::Radio && other.group == c.group) o.*std::get<bool O::*>(other.field) = false;
  o.*std::get<bool O::*>(c.field) = true;
}

// Accepts "Dialog.Control" or the bare control name, in exact case, and returns null when no row
// matches. A bare name gets the first row that has it: "RzPageControl1" finds the page of
// FormFormat, and the logo page needs "FormLogotip.RzPageControl1".
const ControlBinding* FindControl(const std::string& name) {
  const size_t dot = name.find('.');
  for (const ControlBinding& c : kTable) {
    // Only the first dot separates dialog and control. A further dot stays in the control part,
    // which then matches no row.
    if (dot == std::string::npos ? name == c.name
                                 : name.compare(0, dot, c.dialog) == 0 && dot == std::strlen(c.dialog) &&
                                       name.compare(dot + 1, std::string::npos, c.name) == 0)
      return &c;
  }
  return nullptr;
}

// Returns nothing on success, or a message that names the control. Every check comes before the
// assignment, so a refused value leaves o as it was.
std::optional<std::string> SetControl(Options& o, const ControlBinding& c, const std::string& value) {
  const std::string who = std::string(c.dialog) + "." + c.name;
  switch (c.kind) {
    case K::Check:
    case K::Radio: {
      if (value != "0" && value != "1") return who + " takes 0 or 1, not '" + value + "'";
      // Switching a radio button on must switch off its neighbours, so it goes through CheckRadio.
      // Switching one off clears that button alone and can leave its group with none chosen.
      if (c.kind == K::Radio && value == "1") CheckRadio(o, c);
      else o.*std::get<bool O::*>(c.field) = value == "1";
      return std::nullopt;
    }
    case K::Slider:
    case K::List:
    case K::Page: {
      int v;
      try {
        // The exception is turned into this function's own message here, because a ConversionError
        // that escaped would count as a failure of the whole batch.
        v = StrToInt(value);
      } catch (const ConversionError&) {
        return who + " takes a whole number, not '" + value + "'";
      }
      // -1 means that nothing is selected, which a list or a page can have; a slider always has a
      // position, so there -1 must pass the range test like any other number.
      const bool none = c.kind != K::Slider && v == -1;
      // The value is the stored position and not the number shown: RzChet takes 1..41 here,
      // although the dialog shows 0..40.
      if (!none && (v < c.min || v > c.max)) {
        // INT_MAX as the maximum means no upper limit and is not printed. RzTrackBarJPG reads
        // "1..100", RzTrackBarLogX "0 or more" and RzComboBoxStyle "0..3 (or -1 for none)".
        std::string range = std::to_string(c.min) + (c.max == INT_MAX ? " or more" : ".." + std::to_string(c.max));
        if (c.kind != K::Slider) range += " (or -1 for none)";
        return who + " takes " + range + ", not " + value;
      }
      o.*std::get<int O::*>(c.field) = v;
      return std::nullopt;
    }
    case K::Text:
      // A text is stored as given, empty or not; the row's capacity is not tested here.
      o.*std::get<std::string O::*>(c.field) = value;
      return std::nullopt;
    case K::Colour: {
      // At least one digit must follow the prefix. A bare "0x" counts as decimal and is then
      // refused at its 'x'.
      const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
      const std::string digits = hex ? value.substr(2) : value;
      // The largest 32-bit value has 8 hexadecimal or 10 decimal digits. The limit also keeps the
      // sum below from overflowing its 64 bits; leading zeros count towards it.
      if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return who + " takes a colour value, not '" + value + "'";
      uint64_t v = 0;
      for (char ch : digits) {
        // Letters are digits only after the prefix. Anything else, a sign or a space included,
        // becomes -1 and is refused.
        int d = ch >= '0' && ch <= '9' ? ch - '0'
                : hex && ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : hex && ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
        if (d < 0) return who + " takes a colour value, not '" + value + "'";
        v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
      }
      // Ten decimal digits can still be too large: 9999999999 passes the length test but exceeds
      // 4294967295. Eight hexadecimal digits cannot.
      if (v > UINT32_MAX) return who + " takes a colour value, not '" + value + "'";
      o.*std::get<uint32_t O::*>(c.field) = static_cast<uint32_t>(v);
      return std::nullopt;
    }
  }
  // Each kind above returns from its own case, so this is reached only by a kind that has no case.
  return who + ": unknown control kind";
}

// Gives the form that SetControl reads: 1 or 0 for a bool, the stored position for a number, and
// plain decimal for a colour, so 0xFF comes out as 255.
std::string ControlValueText(const Options& o, const ControlBinding& c) {
  return std::visit(
      [&](auto field) -> std::string {
        using T = std::remove_cvref_t<decltype(o.*field)>;
        // The lambda is compiled once for each field type, and if constexpr drops the branches
        // that do not fit. With a plain if, std::to_string would have to compile for a std::string
        // as well.
        if constexpr (std::is_same_v<T, bool>) return o.*field ? "1" : "0";
        else if constexpr (std::is_same_v<T, std::string>) return o.*field;
        else return std::to_string(o.*field);
      },
      c.field);
}

// These three turn stored positions into the numbers a user sees. For RzChet, 1..41 with offset -1
// gives 0..40.
int ShownMin(const ControlBinding& c) { return c.min + c.shown_offset; }
int ShownMax(const ControlBinding& c) { return c.max + c.shown_offset; }
// The default is read from a freshly made Options, so it is not repeated in the table. Only rows
// with an int field (sliders, lists, pages) may be passed; for another row std::get throws.
int ShownDefault(const ControlBinding& c) { return Options().*std::get<int O::*>(c.field) + c.shown_offset; }

}  // namespace ravlo
