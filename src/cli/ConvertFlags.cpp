#include "cli/ConvertFlags.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <type_traits>

#include "cli/LogoFlags.h"
#include "pipeline/OutputFormats.h"
#include "pipeline/SettingsRecord.h"
#include "pixel/Filters.h"

namespace ravlo::cli {

namespace {

// A friendly flag's value as settings of controls by name, in the order they are set.
using ControlSettings = std::vector<std::pair<std::string, std::string>>;
using FlagParser = std::optional<std::string> (*)(const std::string& value, ControlSettings& out);

struct FriendlyFlag {
  const char* flag;
  const char* value;  // the value's placeholder in the help
  const char* help;   // may hold @FORMATS@ or @FILTERS@, filled from their tables
  FlagParser parse;
};

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A filter's command-line name: the filter list's text in lower case, without " Filter" and blanks
// ("BOX Filter" -> "box", "Lanczos 3 Filter" -> "lanczos3"). Also taken: the name without hyphens ("bspline")
// and without its trailing digits ("lanczos").
std::string FilterName(int index) {
  std::string text = Filter(index).name, name;
  if (EndsWith(text, " Filter")) text.resize(text.size() - 7);
  for (char c : text)
    if (c != ' ') name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name;
}
constexpr const char* kNoFilterName = "none";  // the list's "Без фильтра", the item after the kernels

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

std::optional<std::string> Format(const std::string& v, ControlSettings& out) {
  const OutputFormat* format = OutputFormatNamed(v);
  if (!format) return "unknown format '" + v + "'";
  out = {{"FormFormat.RzPageControl1", std::to_string(format->page)}};
  return std::nullopt;
}

std::optional<std::string> Quality(const std::string& v, ControlSettings& out) {
  out = {{"RzTrackBarJPG", v}};
  return std::nullopt;
}

std::optional<std::string> PngLevel(const std::string& v, ControlSettings& out) {
  out = {{"RzTrackBarPNG", v}};
  return std::nullopt;
}

std::optional<std::string> Bits(const std::string& v, ControlSettings& out) {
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

std::optional<std::string> Colors(const std::string& v, ControlSettings& out) {
  if (v == "16") out = {{"RzRadioButton16Colors", "1"}};
  else if (v == "256") out = {{"RzRadioButton256Colors", "1"}};
  else return "--colors takes 16 or 256";
  return std::nullopt;
}

std::optional<std::string> Size(const std::string& v, ControlSettings& out) {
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

std::optional<std::string> FilterFlag(const std::string& v, ControlSettings& out) {
  if (std::optional<int> index = FilterIndexNamed(v)) {
    out = {{"RzComboBoxFilter", std::to_string(*index)}};
    return std::nullopt;
  }
  if (!AllDigits(v)) return "unknown filter '" + v + "'";
  out = {{"RzComboBoxFilter", v}};
  return std::nullopt;
}

std::optional<std::string> Sharpen(const std::string& v, ControlSettings& out) {
  if (!AllDigits(v) || v.size() > 2 || std::stoi(v) > 40) return "--sharpen takes 0..40";
  // The value given is the number the slider shows; its position differs by the control's shown offset.
  out = {{"RzChet", std::to_string(std::stoi(v) - FindControl("RzChet")->shown_offset)}};
  return std::nullopt;
}

std::optional<std::string> Name(const std::string& v, ControlSettings& out) {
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

const FriendlyFlag kFriendlyFlags[] = {
    {"--format", "F", "@FORMATS@", Format},
    {"--quality", "N", "JPEG quality 1..100", Quality},
    {"--png-level", "N", "PNG compression level 0..9", PngLevel},
    {"--bits", "N", "BMP and TGA depth: 1, 4, 8, 16, 24 or 32", Bits},
    {"--colors", "N", "icon colours: 16 or 256", Colors},
    {"--size", "S",
     "N (pixels, keeping proportions), N% (percent), Ncm, Nmm, WxH (exact size in pixels),\n"
     "or keep (no resizing, only conversion)",
     Size},
    {"--filter", "F", "@FILTERS@", FilterFlag},
    {"--sharpen", "N", "sharpness 0..40 (0: none)", Sharpen},
    {"--name", "R",
     "keep (the source's name), thumb (name_thumb), number (1, 2, 3, ...),\n"
     "number:START (START, START+1, ...), number:START:SKIP (every SKIP+1: the name dialog's\n"
     "\"через\" field), suffix:WORD (name_WORD), word:WORD (WORD_1, WORD_2, ...)",
     Name},
};

const FriendlyFlag* FindFriendly(const std::string& flag) {
  for (const FriendlyFlag& f : kFriendlyFlags)
    if (flag == f.flag) return &f;
  return nullptr;
}

// Sets a control by name or returns the error text.
std::optional<std::string> Set(Options& o, const std::string& name, const std::string& value) {
  const ControlBinding* c = FindControl(name);
  if (!c) return "no control is named '" + name + "' (--controls lists them)";
  return SetControl(o, *c, value);
}

// "a, b, c or d"
std::string JoinedOr(const std::vector<std::string>& names) {
  std::string s;
  for (size_t i = 0; i < names.size(); ++i) s += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return s;
}

std::string Described(std::string help) {
  std::vector<std::string> formats, filters;
  for (const OutputFormat& f : OutputFormats()) formats.push_back(f.cli_names[0]);
  for (int i = 0; i < kFilterCount; ++i) filters.push_back(FilterName(i));
  filters.push_back(kNoFilterName);
  if (help == "@FORMATS@") return JoinedOr(formats);
  if (help == "@FILTERS@") {
    std::string s;
    for (const std::string& f : filters) s += f + ", ";
    return s + "or the index 0.." + std::to_string(kFilterCount);
  }
  return help;
}

constexpr const char* kHelpHead = R"(Usage: ravlo-batch convert [OPTIONS] --out DIR FILE...

Converts every FILE as the window's Start button does: load, resize, sharpen, stamp the logo and write into
DIR under the name the name rule gives, in the chosen format. The options are the dialogs' values: from a
settings file (--settings) or the dialogs' designed defaults (JPEG at quality 75, 200 pixels on the longer
side, names with "_thumb"), then changed by the flags below, in the order given.

Options:
  --settings FILE     start from a settings file (Settings.dat) instead of the designed defaults
  --set NAME=VALUE    set one dialog value by its control's name, e.g. RzTrackBarJPG=90, RzEditPix=1024,
                      RzComboBoxFilter=5, RzChSizePix=1, FormLogotip.RzPageControl1=0 (the bare
                      RzPageControl1 is the output format's page). Booleans are 0 or 1; checking a radio
                      button unchecks the others of its group; texts are taken as typed.
                      --controls lists every name.
)";

constexpr const char* kHelpTail = R"(  --overwrite MODE    what to do with an existing output file: no (keep it and report the file as skipped;
                      the default), yes (replace it), ask (a question on standard input: y, n, or a for yes
                      to this and every later file)
  --stop-on-failure   end the batch at the first file that fails (by default the batch goes on)
  --jobs N            files worked on at once (default: the processors this program may use; 1: one
                      after another); the results, names, report and questions are the same for any N
  --out DIR           the destination folder (must exist)
  --controls          list every control name with its kind, range and default, and exit
  --help              this text

Output: one line per file on standard output (written, skipped or failed, with the reason), then the
counts. On a terminal a progress line is shown on standard error. Ctrl-C ends the batch after the current
file. Exit status: 0 when every file was written, 1 when any file was skipped or failed, 2 for bad usage.
)";

}  // namespace

std::string HelpText() {
  std::string help = kHelpHead;
  for (const FriendlyFlag& f : kFriendlyFlags) {
    std::string lead = std::string("  ") + f.flag + " " + f.value;
    lead.resize(22, ' ');
    const std::string text = Described(f.help);
    help += lead;
    for (char c : text) help += c == '\n' ? std::string("\n") + std::string(22, ' ') : std::string(1, c);
    help += "\n";
  }
  return help + kHelpTail + "\n" + kLogoFlagsHelp;
}

std::variant<ConvertRequest, std::string> ParseConvertArgs(const std::vector<std::string>& args) {
  ConvertRequest r;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (options_done || a.size() < 2 || a[0] != '-' || a == "-") {
      r.files.push_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      r.action = ConvertRequest::Action::Help;
      return r;
    }
    if (a == "--controls") {
      r.action = ConvertRequest::Action::Controls;
      return r;
    }
    if (a == "--stop-on-failure") {
      r.keep_going = false;
      continue;
    }
    std::string value;
    const size_t eq = a.find('=');
    const bool has_value = eq != std::string::npos && a.rfind("--", 0) == 0;
    if (has_value) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
    }
    const bool valued =
        a == "--settings" || a == "--set" || a == "--out" || a == "--overwrite" || a == "--jobs" || FindFriendly(a) ||
        IsLogoFlag(a);
    if (!valued) return "unknown option '" + a + "'";
    if (!has_value) {
      if (i + 1 >= args.size()) return a + " needs a value";
      value = args[++i];
    }
    if (a == "--settings") r.settings_file = value;
    else if (a == "--out") r.out = value;
    else if (a == "--jobs") {
      char* end = nullptr;
      errno = 0;
      const long jobs = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || errno || jobs < 1 || jobs > 64) return std::string("--jobs takes a number from 1 to 64");
      r.jobs = static_cast<int>(jobs);
    } else if (a == "--overwrite") {
      if (value == "no") r.overwrite = Overwrite::No;
      else if (value == "yes") r.overwrite = Overwrite::Yes;
      else if (value == "ask") r.overwrite = Overwrite::Ask;
      else return std::string("--overwrite takes ask, yes or no");
    } else {
      r.changes.emplace_back(a, value);
    }
  }
  return r;
}

std::optional<std::string> ApplyChange(Options& o, const std::string& flag, const std::string& value) {
  if (flag == "--set") {
    const size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0) return "--set takes NAME=VALUE, not '" + value + "'";
    return Set(o, value.substr(0, eq), value.substr(eq + 1));
  }
  if (IsLogoFlag(flag)) return ApplyLogoFlag(o, flag, value);
  const FriendlyFlag* f = FindFriendly(flag);
  if (!f) return "unknown option '" + flag + "'";
  ControlSettings settings;
  if (auto error = f->parse(value, settings)) return error;
  for (const auto& [control, text] : settings)
    if (auto error = Set(o, control, text)) return flag + ": " + *error;
  return std::nullopt;
}

std::optional<std::string> CheckOptions(const Options& o) {
  std::map<int, bool> checked;
  std::map<int, std::string> first;
  for (const ControlBinding& c : ControlTable()) {
    if (c.kind != ControlKind::Radio) continue;
    checked[c.group] = checked[c.group] || o.*std::get<bool Options::*>(c.field);
    if (!first.count(c.group)) first[c.group] = std::string(c.dialog) + "." + c.name;
  }
  for (const auto& [group, any] : checked)
    if (!any) return "no radio button of the group of " + first[group] + " is checked";
  if (!OutputFormatOfPage(o.FormatPage))
    return "no output format is chosen (FormFormat.RzPageControl1 is " + std::to_string(o.FormatPage) + ")";
  auto number = [](const std::string& field, const std::string& text) -> std::optional<std::string> {
    try {
      StrToInt(text);
    } catch (const ConversionError&) {
      return field + " must be a whole number, not '" + text + "'";
    }
    return std::nullopt;
  };
  if (o.RzWithCifry) return number("RzEditStartCifry", o.RzEditStartCifry);
  if (o.RzWithCifryCherez) {
    if (auto e = number("RzEditStartCyfryCherez", o.RzEditStartCyfryCherez)) return e;
    return number("RzEditCherez", o.RzEditCherez);
  }
  if (o.RzAddWord && o.RzEditAddWord.empty()) return "RzEditAddWord must not be empty";
  if (o.RzChWordAddNumber && o.RzEditAddWordAndCifru.empty()) return "RzEditAddWordAndCifru must not be empty";
  return std::nullopt;
}

void ListControls() {
  const Options defaults;
  std::map<std::string, int> uses;
  for (const ControlBinding& c : ControlTable()) ++uses[c.name];
  for (const ControlBinding& c : ControlTable()) {
    std::string name = uses[c.name] > 1 ? std::string(c.dialog) + "." + c.name : std::string(c.name);
    std::string kind, value;
    std::visit(
        [&](auto field) {
          using T = std::remove_cvref_t<decltype(defaults.*field)>;
          if constexpr (std::is_same_v<T, bool>) value = defaults.*field ? "1" : "0";
          else if constexpr (std::is_same_v<T, std::string>) value = "\"" + defaults.*field + "\"";
          else value = std::to_string(defaults.*field);
        },
        c.field);
    const std::string range = std::to_string(c.min) + ".." + (c.max == INT_MAX ? "" : std::to_string(c.max));
    switch (c.kind) {
      case ControlKind::Check: kind = "check box 0/1"; break;
      case ControlKind::Radio: kind = "radio button 0/1"; break;
      case ControlKind::Slider: kind = "slider " + range; break;
      case ControlKind::List: kind = "list item " + range + " or -1"; break;
      case ControlKind::Page: kind = "page " + std::to_string(c.min) + ".." + std::to_string(c.max); break;
      case ControlKind::Text: kind = c.capacity ? "text (" + std::to_string(c.capacity) + " kept)" : "text"; break;
      case ControlKind::Colour: kind = "colour 0x00BBGGRR"; break;
    }
    std::printf("%-40s %-12s %-28s default %s\n", name.c_str(), c.dialog, kind.c_str(), value.c_str());
  }
}

}  // namespace ravlo::cli
