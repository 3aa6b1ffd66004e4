#include "cli/FlagParsers.h"

#include <map>

#include "encoders/MetadataBlocks.h"
#include "logo/Logo.h"
#include "pipeline/BatchError.h"
#include "pipeline/Options.h"
#include "pipeline/OutputFormats.h"
#include "pipeline/SettingsRecord.h"
#include "pixel/Filters.h"

namespace ravlo::cli {

namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The filter of a name: FilterName, that name without hyphens ("bspline") or without its trailing digits
// ("lanczos"), or kNoFilterName.
std::optional<int> FilterIndexNamed(const std::string& v);

}  // namespace

std::string FilterName(int index) {
  std::string text = Filter(index).name, name;
  if (EndsWith(text, " Filter")) text.resize(text.size() - 7);
  for (char c : text)
    if (c != ' ') name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name;
}

namespace {

std::optional<int> FilterIndexNamed(const std::string& v) {
  for (int i = 0; i < kFilterCount; ++i) {
    const std::string name = FilterName(i);
    std::string no_hyphen, no_digits = name;
    for (char c : name)
      if (c != '-') no_hyphen += c;
    while (!no_digits.empty() && no_digits.back() >= '0' && no_digits.back() <= '9') no_digits.pop_back();
    if (v == name || v == no_hyphen || v == no_digits) return i;
  }
  if (v == kNoFilterName) return kFilterCount;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FormatValue(const std::string&, const std::string& v, ControlSettings& out) {
  const OutputFormat* format = OutputFormatNamed(v);
  if (!format) return "unknown format '" + v + "'";
  out = {{"FormFormat.RzPageControl1", std::to_string(format->page)}};
  return std::nullopt;
}

std::optional<std::string> QualityValue(const std::string&, const std::string& v, ControlSettings& out) {
  out = {{"RzTrackBarJPG", v}};
  return std::nullopt;
}

std::optional<std::string> PngLevelValue(const std::string&, const std::string& v, ControlSettings& out) {
  out = {{"RzTrackBarPNG", v}};
  return std::nullopt;
}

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

std::optional<std::string> SizeValue(const std::string&, const std::string& v, ControlSettings& out) {
  if (v == "keep") {
    out = {{"RzNoChSize", "1"}};
    return std::nullopt;
  }
  const size_t x = v.find('x');
  if (x != std::string::npos) {
    const std::string w = v.substr(0, x), h = v.substr(x + 1);
    if (!AllDigits(w) || !AllDigits(h)) return "--size WxH takes two whole numbers";
    out = {{"RzChSizePol", "1"}, {"RzEditWith", w}, {"RzEditHight", h}};
    return std::nullopt;
  }
  struct Unit { const char* suffix; const char* button; const char* field; };
  static const Unit units[] = {{"%", "RzChSizeProc", "RzEditProc"},
                               {"cm", "RzChSizeSm", "RzEditSm"},
                               {"mm", "RzChSizeMm", "RzEditMm"},
                               {"", "RzChSizePix", "RzEditPix"}};
  for (const Unit& u : units) {
    if (!EndsWith(v, u.suffix)) continue;
    const std::string n = v.substr(0, v.size() - std::string(u.suffix).size());
    if (!AllDigits(n)) break;
    out = {{u.button, "1"}, {u.field, n}};
    return std::nullopt;
  }
  return "--size takes N, N%, Ncm, Nmm, WxH or keep, not '" + v + "'";
}

std::optional<std::string> FilterValue(const std::string&, const std::string& v, ControlSettings& out) {
  if (std::optional<int> index = FilterIndexNamed(v)) {
    out = {{"RzComboBoxFilter", std::to_string(*index)}};
    return std::nullopt;
  }
  if (!AllDigits(v)) return "unknown filter '" + v + "'";
  out = {{"RzComboBoxFilter", v}};
  return std::nullopt;
}

std::optional<std::string> SharpenValue(const std::string&, const std::string& v, ControlSettings& out) {
  if (!AllDigits(v) || v.size() > 2 || std::stoi(v) > 40) return "--sharpen takes 0..40";
  // The value given is the number the slider shows; its position differs by the control's shown offset.
  out = {{"RzChet", std::to_string(std::stoi(v) - FindControl("RzChet")->shown_offset)}};
  return std::nullopt;
}

std::optional<std::string> NameValue(const std::string&, const std::string& v, ControlSettings& out) {
  const size_t colon = v.find(':');
  const bool has_arg = colon != std::string::npos;
  const std::string rule = v.substr(0, colon), arg = has_arg ? v.substr(colon + 1) : "";
  if (rule == "keep" && !has_arg) out = {{"RzNoChName", "1"}};
  else if (rule == "thumb" && !has_arg) out = {{"RzAddTrumb", "1"}};
  else if (rule == "number" && !has_arg) out = {{"RzChPorNumber", "1"}};
  else if (rule == "number") {
    const size_t second = arg.find(':');
    const std::string start = arg.substr(0, second);
    const std::string skip = second == std::string::npos ? "0" : arg.substr(second + 1);
    try {
      StrToInt(start);
      StrToInt(skip);
    } catch (const ConversionError&) {
      return "--name number:START[:SKIP] takes whole numbers";
    }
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

std::optional<std::string> MetadataValue(const std::string&, const std::string& v, ControlSettings& out) {
  static const std::map<std::string, MetadataPolicy> policies = {
      {"all", MetadataPolicy::All}, {"no-gps", MetadataPolicy::NoGps}, {"none", MetadataPolicy::None}};
  auto it = policies.find(v);
  if (it == policies.end()) return "--metadata takes all, no-gps or none, not '" + v + "'";
  out = {{"RzComboBoxMetadata", std::to_string(static_cast<int>(it->second))}};
  return std::nullopt;
}

namespace {

// Whole numbers of at most nine digits, so that they fit an int.
bool ShortDigits(const std::string& s) { return s.size() <= 9 && AllDigits(s); }

// The colour of a name or #RRGGBB text, or nothing.
std::optional<TColor> ColourOf(const std::string& text) {
  static const std::map<std::string, int> kNames = {
      {"black", 1},  {"maroon", 2}, {"green", 3},   {"olive", 4},    {"navy", 5},   {"purple", 6},
      {"teal", 7},   {"grey", 8},   {"gray", 8},    {"silver", 9},   {"red", 10},   {"lime", 11},
      {"yellow", 12}, {"blue", 13}, {"fuchsia", 14}, {"aqua", 15},   {"white", 16}};
  if (auto it = kNames.find(text); it != kNames.end()) return LogoListColour(it->second);
  if (text.size() == 7 && text[0] == '#' && text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
    const unsigned long rgb = std::stoul(text.substr(1), nullptr, 16);
    return MakeColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
  }
  return std::nullopt;
}

// A slider's position from 0 to max, or the error text.
std::optional<std::string> SliderUpTo(const std::string& flag, const std::string& v, int max, const char* control,
                                      ControlSettings& out) {
  if (!ShortDigits(v) || std::stoi(v) > max) return flag + " takes 0.." + std::to_string(max) + ", not '" + v + "'";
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

std::optional<std::string> LogoTextValue(const std::string&, const std::string& v, ControlSettings& out) {
  out = {{"RzEditTextLogotipa", v}, {"FormLogotip.RzPageControl1", "1"}, {"RzCheckBoxLogotip", "1"}};
  return std::nullopt;
}

std::optional<std::string> LogoPositionValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  static const std::map<std::string, const char*> kAnchors = {
      {"top-left", "RzRadioButtonLogVL"}, {"bottom-left", "RzRadioButtonLogNL"},
      {"centre", "RzRadioButtonLogCenter"}, {"center", "RzRadioButtonLogCenter"},
      {"top-right", "RzRadioButtonLogVP"}, {"bottom-right", "RzRadioButtonLogNP"}};
  auto it = kAnchors.find(v);
  if (it == kAnchors.end()) return flag + " takes top-left, bottom-left, centre, top-right or bottom-right";
  out = {{it->second, "1"}};
  return std::nullopt;
}

std::optional<std::string> LogoOffsetValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  const size_t comma = v.find(',');
  if (comma == std::string::npos || !ShortDigits(v.substr(0, comma)) || !ShortDigits(v.substr(comma + 1)))
    return flag + " takes X,Y in whole pixels, not '" + v + "'";
  out = {{"RzTrackBarLogX", std::to_string(std::stoi(v.substr(0, comma)))},
         {"RzTrackBarLogY", std::to_string(std::stoi(v.substr(comma + 1)))}};
  return std::nullopt;
}

std::optional<std::string> LogoTransparencyValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  return SliderUpTo(flag, v, 255, "RzTrackBarLogTransparent", out);
}

std::optional<std::string> LogoRotateValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  return SliderUpTo(flag, v, 360, "RzTrackBarLogRotate", out);
}

std::optional<std::string> LogoSizeValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  if (v == "original") {
    out = {{"RzRadioButtonNoSizeLogotip", "1"}};
    return std::nullopt;
  }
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
  for (int item = 0; item < 16; ++item)
    if (ShortDigits(v) && std::stoi(v) == FontPointsOfItem(item)) {
      out = {{"RzComboBoxFontSize", std::to_string(item)}};
      return std::nullopt;
    }
  return flag + " takes 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48 or 72";
}

std::optional<std::string> LogoStyleValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  static const std::map<std::string, int> kStyles = {{"regular", 0}, {"bold", 1}, {"italic", 2}, {"underline", 3}};
  auto it = kStyles.find(v);
  if (it == kStyles.end()) return flag + " takes regular, bold, italic or underline";
  out = {{"RzComboBoxStyle", std::to_string(it->second)}};
  return std::nullopt;
}

// The text's colour is an item of the colour list, so only the list's colours are taken.
std::optional<std::string> LogoColourValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  if (const std::optional<TColor> c = ColourOf(v))
    for (int item = 1; item < kLogoListColours; ++item)
      if (LogoListColour(item) == *c) {
        out = {{"RzColorComboBoxColor", std::to_string(item)}};
        return std::nullopt;
      }
  return flag + " takes one of the list's 16 colours, by name or as #RRGGBB, not '" + v + "'";
}

std::optional<std::string> LogoBackgroundValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  const std::optional<TColor> c = ColourOf(v);
  if (!c) return flag + " takes a colour name or #RRGGBB, not '" + v + "'";
  out = {{"RzColorComboBoxLogFon", std::to_string(*c)}, {"LogAddFon", "1"}};
  return std::nullopt;
}

std::optional<std::string> LogoStripValue(const std::string& flag, const std::string& v, ControlSettings& out) {
  if (v == "none") out = {{"RzCheckBoxLogoOutImage", "0"}};
  else if (v == "bottom") out = {{"RzCheckBoxLogoOutImage", "1"}, {"RzRadioButtonOutImageBottem", "1"}};
  else if (v == "right") out = {{"RzCheckBoxLogoOutImage", "1"}, {"RzRadioButtonOutImageRight", "1"}};
  else return flag + " takes bottom, right or none";
  return std::nullopt;
}

}  // namespace ravlo::cli
