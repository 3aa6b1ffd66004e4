/*
 * Translates the text of a flag into pairs of control name and value. A parser does not touch the
 * options itself: on success it replaces the whole of `out` and returns nothing, on a bad value it
 * returns the error text and leaves `out` as it was. The pairs are applied in their order, and one
 * flag may set several controls, such as a field and the button that selects it. Some parsers
 * check the value against a list or a range here, others hand the text on as given. Small helpers
 * shared by the parsers do the digit tests, list lookups and slider ranges.
 */
#include "cli/FlagParsers.h"

#include <map>

#include "logo/Logo.h"
#include "pipeline/BatchError.h"
#include "pipeline/ControlLists.h"
#include "pipeline/Controls.h"
#include "pipeline/Options.h"
#include "pipeline/OutputFormats.h"

namespace ravlo::cli {

namespace {

// Empty text, signs, spaces and decimal points are refused. The length is not limited, so a caller
// that goes on to std::stoi has to bound it first, as ShortDigits and SharpenValue do.
bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The size comparison must come first, because the unsigned subtraction would wrap for a text
// shorter than the suffix. An empty suffix matches every text, which SizeValue relies on.
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Whole numbers of at most nine digits, so that they fit an int.
bool ShortDigits(const std::string& s) { return s.size() <= 9 && AllDigits(s); }

// The name must be one of the control table's, since the pointer is dereferenced directly. Pass
// names fixed in the code, not text from the command line.
const ControlBinding& Control(const char* name) { return *FindControl(name); }

// A named item of a list box: the control set to its index, or the error text naming the list's names.
template <class List>
std::optional<std::string> ListItemValue(const std::string& flag, const std::string& v, const List& items,
                                         const char* control, ControlSettings& out) {
  // Item 0 is a valid choice, so only a negative result means that the name was not found.
  const int item = ItemNamed(items, v);
  if (item < 0) return flag + " takes " + JoinedOr(ItemNames(items)) + ", not '" + v + "'";
  out = {{control, std::to_string(item)}};
  return std::nullopt;
}

}  // namespace

// Three names a, b, c become "a, b or c". The first place is tested before the last, so a single
// name stands alone, and an empty list gives empty text.
std::string JoinedOr(const std::vector<std::string>& names) {
  std::string s;
  for (size_t i = 0; i < names.size(); ++i) s += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return s;
}

// The format is chosen by turning the format dialog to a page, so the value set is the page number
// kept in the format's entry, not the name.
std::optional<std::string> FormatValue(const std::string&, const std::string& v, ControlSettings& out) {
  const OutputFormat* format = OutputFormatNamed(v);
  if (!format) return "unknown format '" + v + "'";
  out = {{"FormFormat.RzPageControl1", std::to_string(format->page)}};
  return std::nullopt;
}

// Because all three sliders get the value, the flag works the same whether the format is chosen
// before or after it.
std::optional<std::string> QualityValue(const std::string&, const std::string& v, ControlSettings& out) {
  // Every format's quality slider: only the chosen format's is read.
  out = {{"RzTrackBarJPG", v}, {"RzTrackBarWEBP", v}, {"RzTrackBarAVIF", v}};
  return std::nullopt;
}

std::optional<std::string> AutoRotateValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  if (v != "yes" && v != "no") return flag + " takes yes or no";
  out = {{"RzCheckBoxExif", v == "yes" ? "1" : "0"}};
  return std::nullopt;
}

std::optional<std::string> PngLevelValue(const std::string&, const std::string& v, ControlSettings& out) {
  out = {{"RzTrackBarPNG", v}};
  return std::nullopt;
}

// Each depth has one button for BMP and one for TGA, and both are set, so the flag does not depend
// on which of the two formats is chosen. The names are written out because their endings are
// irregular ("4bits" beside "4bit") and cannot be built from the number.
std::optional<std::string> BitsValue(const std::string&, const std::string& v, ControlSettings& out) {
  static const std::map<std::string, std::pair<const char*, const char*>> depths = {
      {"1", {"RzRadioButtonBMP1bit", "RzRadioButtonTGA1bit"}},
      {"4", {"RzRadioButtonBMP4bits", "RzRadioButtonTGA4bit"}},
      {"8", {"RzRadioButtonBMP8bits", "RzRadioButtonTGA8bit"}},
      {"16", {"RzRadioButtonBMP16bits", "RzRadioButtonTGA16bit"}},
      {"24", {"RzRadioButtonBMP24bits", "RzRadioButtonTGA24bit"}},
      {"32", {"RzRadioButtonBMP32bits", "RzRadioButtonTGA32bit"}}};
  auto it = depths.find(v);
  if (it == depths.end()) return "--bits takes 1, 4, 8, 16, 24 or 32";
  out = {{it->second.first, "1"}, {it->second.second, "1"}};
  return std::nullopt;
}

std::optional<std::string> ColorsValue(const std::string&, const std::string& v, ControlSettings& out) {
  if (v == "16") out = {{"RzRadioButton16Colors", "1"}};
  else if (v == "256") out = {{"RzRadioButton256Colors", "1"}};
  else return "--colors takes 16 or 256";
  return std::nullopt;
}

// Tries keep, then WxH, then a number with a unit. No unit contains an x, so an x anywhere settles
// that the value is meant as WxH.
std::optional<std::string> SizeValue(const std::string&, const std::string& v, ControlSettings& out) {
  if (v == "keep") {
    out = {{"RzNoChSize", "1"}};
    return std::nullopt;
  }
  const size_t x = v.find('x');
  if (x != std::string::npos) {
    const std::string w = v.substr(0, x), h = v.substr(x + 1);
    // AllDigits refuses empty text, so "800x" and "x600" end here, as does "800x600x2", whose
    // second part is "600x2".
    if (!AllDigits(w) || !AllDigits(h)) return "--size WxH takes two whole numbers";
    out = {{"RzChSizePol", "1"}, {"RzEditWith", w}, {"RzEditHight", h}};
    return std::nullopt;
  }
  struct Unit { const char* suffix; const char* button; const char* field; };
  // The empty suffix fits every value and must stay last, or "50%" would be taken as pixels and
  // refused. With the order as it is, "50%" matches the first entry, leaves "50", ticks
  // RzChSizeProc and fills RzEditProc.
  static const Unit units[] = {{"%", "RzChSizeProc", "RzEditProc"},
                               {"cm", "RzChSizeSm", "RzEditSm"},
                               {"mm", "RzChSizeMm", "RzEditMm"},
                               {"", "RzChSizePix", "RzEditPix"}};
  for (const Unit& u : units) {
    if (!EndsWith(v, u.suffix)) continue;
    const std::string n = v.substr(0, v.size() - std::string(u.suffix).size());
    // Once a suffix has matched, no other unit is tried: "1.5cm" leaves "1.5", which is not all
    // digits, and goes straight to the error text.
    if (!AllDigits(n)) break;
    out = {{u.button, "1"}, {u.field, n}};
    return std::nullopt;
  }
  return "--size takes N, N%, Ncm, Nmm, WxH or keep, not '" + v + "'";
}

std::optional<std::string> FilterValue(const std::string&, const std::string& v, ControlSettings& out) {
  // Names are looked up first; digits that are not a name are then passed on as the item's number,
  // without a range check at this point.
  if (const int item = ItemNamed(kFilterItems, v); item >= 0) {
    out = {{"RzComboBoxFilter", std::to_string(item)}};
    return std::nullopt;
  }
  if (!AllDigits(v)) return "unknown filter '" + v + "'";
  out = {{"RzComboBoxFilter", v}};
  return std::nullopt;
}

std::optional<std::string> SharpenValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  // The value given is the number the slider shows; its position differs by the control's shown offset.
  const ControlBinding& c = Control("RzChet");
  const std::string most = std::to_string(ShownMax(c));
  // The order of the tests matters: std::stoi runs only on digits no longer than the largest shown
  // number, which keeps it from overflowing. With a shown offset of 1, a value of 5 would become
  // position 4.
  if (!AllDigits(v) || v.size() > most.size() || std::stoi(v) < ShownMin(c) || std::stoi(v) > ShownMax(c))
    return flag + " takes " + std::to_string(ShownMin(c)) + ".." + most;
  out = {{c.name, std::to_string(std::stoi(v) - c.shown_offset)}};
  return std::nullopt;
}

std::optional<std::string> DitherValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  return ListItemValue(flag, v, kGifDitherItems, "RzComboBoxGIFDither", out);
}

std::optional<std::string> PaletteValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  return ListItemValue(flag, v, kGifPaletteItems, "RzComboBoxGIFReduction", out);
}

// The flag's presence alone ticks the box, so both the flag and its value are ignored.
std::optional<std::string> FastValue(const std::string&, const std::string&, ControlSettings& out) {
  out = {{"RzCheckBoxFast", "1"}};
  return std::nullopt;
}

std::optional<std::string> NameValue(const std::string&, const std::string& v, ControlSettings& out) {
  // Only the first colon separates the rule from its argument, so "suffix:a:b" adds "a:b". has_arg
  // tells "keep" from "keep:", and the latter is refused as an unknown rule.
  const size_t colon = v.find(':');
  const bool has_arg = colon != std::string::npos;
  const std::string rule = v.substr(0, colon), arg = has_arg ? v.substr(colon + 1) : "";
  if (rule == "keep" && !has_arg) out = {{"RzNoChName", "1"}};
  else if (rule == "thumb" && !has_arg) out = {{"RzAddTrumb", "1"}};
  else if (rule == "number" && !has_arg) out = {{"RzChPorNumber", "1"}};
  else if (rule == "number") {
    // "number:10:2" gives start "10" and skip "2". Without a second colon, start is the whole
    // argument, and the "0" for skip only satisfies the check below; it is not set on any control.
    const size_t second = arg.find(':');
    const std::string start = arg.substr(0, second);
    const std::string skip = second == std::string::npos ? "0" : arg.substr(second + 1);
    // StrToInt is called only for the exception it throws on bad text. Its results are dropped,
    // and the controls receive the text as typed.
    try {
      StrToInt(start);
      StrToInt(skip);
    } catch (const ConversionError&) {
      return "--name number:START[:SKIP] takes whole numbers";
    }
    // The two forms belong to different name rules with separate start fields, so the start number
    // must go to the field that matches the ticked button.
    if (second == std::string::npos) out = {{"RzEditStartCifry", start}, {"RzWithCifry", "1"}};
    else out = {{"RzEditStartCyfryCherez", start}, {"RzEditCherez", skip}, {"RzWithCifryCherez", "1"}};
  } else if (rule == "suffix" && !arg.empty()) {
    out = {{"RzEditAddWord", arg}, {"RzAddWord", "1"}};
  } else if (rule == "word" && !arg.empty()) {
    out = {{"RzEditAddWordAndCifru", arg}, {"RzChWordAddNumber", "1"}};
  } else {
    return "unknown name rule '" + v + "'";
  }
  return std::nullopt;
}

std::optional<std::string> MetadataValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  return ListItemValue(flag, v, kMetadataItems, "RzComboBoxMetadata", out);
}

namespace {

// The colour of a name of the colour list or #RRGGBB text, or nothing.
std::optional<TColor> ColourOf(const std::string& text) {
  // A list name wins over the # form. The fixed length of seven keeps the number within 24 bits,
  // and each cast keeps the lowest byte: "#FF8000" gives red 255, green 128 and blue 0.
  if (const int item = ItemNamed(kLogoListColourItems, text); item >= 0) return LogoListColour(item);
  if (text.size() == 7 && text[0] == '#' && text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
    const unsigned long rgb = std::stoul(text.substr(1), nullptr, 16);
    return MakeColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
  }
  return std::nullopt;
}

// A slider's position within the control's range, or the error text.
std::optional<std::string> SliderValue(const std::string& flag, const std::string& v, const char* control,
                                       ControlSettings& out) {
  // The range is that of the slider's position, with no shown offset as in SharpenValue.
  // ShortDigits comes first so that std::stoi cannot fail, and converting back to text drops
  // leading zeros: "007" is set as "7".
  const ControlBinding& c = Control(control);
  if (!ShortDigits(v) || std::stoi(v) < c.min || std::stoi(v) > c.max)
    return flag + " takes " + std::to_string(c.min) + ".." + std::to_string(c.max) + ", not '" + v + "'";
  out = {{control, std::to_string(std::stoi(v))}};
  return std::nullopt;
}

}  // namespace

// The picture and the text logo each choose their page of the logo dialog and tick "Наносить логотип".
std::optional<std::string> LogoFileValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  if (v.empty()) return flag + " needs a file name";
  out = {{"LogoFile", v}, {"FormLogotip.RzPageControl1", "0"}, {"RzCheckBoxLogotip", "1"}};
  return std::nullopt;
}

// Unlike the file name, the text may be empty. This flag and the logo file flag set the same page
// control, so when both are given the later one decides.
std::optional<std::string> LogoTextValue(const std::string&, const std::string& v, ControlSettings& out) {
  out = {{"RzEditTextLogotipa", v}, {"FormLogotip.RzPageControl1", "1"}, {"RzCheckBoxLogotip", "1"}};
  return std::nullopt;
}

std::optional<std::string> LogoPositionValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  const int item = ItemNamed(kLogoPositionItems, v);
  if (item < 0) return flag + " takes " + JoinedOr(ItemNames(kLogoPositionItems));
  // The value of a list entry is itself a control's name, so the position is chosen by ticking
  // that control rather than by setting an index.
  out = {{kLogoPositionItems[item].value, "1"}};
  return std::nullopt;
}

std::optional<std::string> LogoOffsetValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  // Split at the first comma: "10,20" sets 10 and 20, while "10,20,30" is refused because "20,30"
  // is not all digits. Negative offsets are refused as well, and the sliders' ranges are not
  // compared here.
  const size_t comma = v.find(',');
  if (comma == std::string::npos || !ShortDigits(v.substr(0, comma)) || !ShortDigits(v.substr(comma + 1)))
    return flag + " takes X,Y in whole pixels, not '" + v + "'";
  out = {{"RzTrackBarLogX", std::to_string(std::stoi(v.substr(0, comma)))},
         {"RzTrackBarLogY", std::to_string(std::stoi(v.substr(comma + 1)))}};
  return std::nullopt;
}

std::optional<std::string> LogoTransparencyValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  return SliderValue(flag, v, "RzTrackBarLogTransparent", out);
}

std::optional<std::string> LogoRotateValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  return SliderValue(flag, v, "RzTrackBarLogRotate", out);
}

std::optional<std::string> LogoSizeValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  if (v == "original") {
    out = {{"RzRadioButtonNoSizeLogotip", "1"}};
    return std::nullopt;
  }
  // The length is tested before back(), which must not be called on empty text. "50%" puts "50" in
  // the field and then ticks its button; a number without the percent sign is refused.
  if (v.size() >= 2 && v.back() == '%' && ShortDigits(v.substr(0, v.size() - 1))) {
    out = {{"RzEditSizeLogotip", v.substr(0, v.size() - 1)}, {"RzRadioButtonSizeLogotip", "1"}};
    return std::nullopt;
  }
  return flag + " takes N% or original, not '" + v + "'";
}

std::optional<std::string> LogoFontValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  if (v.empty()) return flag + " needs a font name";
  out = {{"RzFontComboBoxFont", v}};
  return std::nullopt;
}

std::optional<std::string> LogoFontSizeValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  const ControlBinding& c = Control("RzComboBoxFontSize");
  std::vector<std::string> sizes;
  // The value is compared in points, but the control is set to the item's number. The sizes passed
  // over are collected on the way, so when nothing matches, the error text can name the whole
  // list.
  for (int item = c.min; item <= c.max; ++item) {
    if (ShortDigits(v) && std::stoi(v) == FontPointsOfItem(item)) {
      out = {{c.name, std::to_string(item)}};
      return std::nullopt;
    }
    sizes.push_back(std::to_string(FontPointsOfItem(item)));
  }
  return flag + " takes " + JoinedOr(sizes);
}

std::optional<std::string> LogoStyleValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  // The numbers are the items set on RzComboBoxStyle. Each word stands for one item, so a
  // combination such as bold italic is refused.
  static const std::map<std::string, int> kStyles = {{"regular", 0}, {"bold", 1}, {"italic", 2}, {"underline", 3}};
  auto it = kStyles.find(v);
  if (it == kStyles.end()) return flag + " takes regular, bold, italic or underline";
  out = {{"RzComboBoxStyle", std::to_string(it->second)}};
  return std::nullopt;
}

// The text's colour is an item of the colour list, so only the list's colours are taken.
std::optional<std::string> LogoColourValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  // Name or hex text is first reduced to a colour and then matched back to an item, so a #RRGGBB
  // equal to a list colour works like its name. The search starts at 1, so item 0 is never set. An
  // unreadable colour and one outside the list end in the same error text.
  if (const std::optional<TColor> c = ColourOf(v))
    for (int item = 1; item < kLogoListColours; ++item)
      if (LogoListColour(item) == *c) {
        out = {{"RzColorComboBoxColor", std::to_string(item)}};
        return std::nullopt;
      }
  return flag + " takes one of the list's " + std::to_string(ItemNames(kLogoListColourItems).size()) +
         " colours, by name or as #RRGGBB, not '" + v + "'";
}

std::optional<std::string> LogoBackgroundValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  const std::optional<TColor> c = ColourOf(v);
  if (!c) return flag + " takes a colour name or #RRGGBB, not '" + v + "'";
  // Here the control receives the colour itself as a decimal number, not an item's index, so
  // colours outside the list are accepted too. The second setting ticks LogAddFon along with it.
  out = {{"RzColorComboBoxLogFon", std::to_string(*c)}, {"LogAddFon", "1"}};
  return std::nullopt;
}

std::optional<std::string> LogoStripValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  // "none" only clears the strip's box and leaves the side buttons as they are; the other two tick
  // the box and choose the side.
  if (v == "none") out = {{"RzCheckBoxLogoOutImage", "0"}};
  else if (v == "bottom") out = {{"RzCheckBoxLogoOutImage", "1"}, {"RzRadioButtonOutImageBottem", "1"}};
  else if (v == "right") out = {{"RzCheckBoxLogoOutImage", "1"}, {"RzRadioButtonOutImageRight", "1"}};
  else return flag + " takes bottom, right or none";
  return std::nullopt;
}

}  // namespace ravlo::cli
