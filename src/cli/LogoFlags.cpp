/*
 * Translates the logo flags of the command line into the option fields and dialog controls they
 * stand for, and runs a command that prepares and describes a single logo. IsLogoFlag decides
 * which arguments are accepted, and ApplyLogoFlag checks a flag's value and stores it in Options,
 * returning an error text or nothing. Logo gathers the flags first, loads a settings file if one
 * is named, applies the flags in the order given and hands the result to PrepareBatchLogo. The
 * first error ends the command with status 2.
 */
#include "cli/LogoFlags.h"

#include <cstdio>
#include <map>

#include "logo/Logo.h"
#include "pipeline/Batch.h"
#include "pipeline/SettingsRecord.h"
#include "platform/SafeFile.h"

namespace ravlo::cli {

// A const at namespace scope is normally private to its source file; the extern declaration in the
// header is what lets others link to this text.
const char* const kLogoFlagsHelp = R"(Logo options (each ticks "Наносить логотип"):
  --logo FILE           a picture logo (BMP, JPEG, GIF, TGA, TIFF, PCX, PNG, PSD/PDD, PSP, WMF/EMF)
  --logo-text TEXT      a text logo
  --logo-position P     top-left, bottom-left (the default), centre, top-right or bottom-right
  --logo-offset X,Y     the offsets from the corner in pixels (lowered to what the image leaves)
  --logo-transparency N 0 (opaque, the default) .. 255 (invisible)
  --logo-rotate D       0..360 degrees clockwise (on the image; strips ignore it)
  --logo-size S         N% (the logo's longer side as a percentage of the image's) or original
  --logo-font NAME      the text's font (default Arial)
  --logo-font-size PT   8, 9, 10, 11, 12, 14, 16, 18, 20 (the default), 22, 24, 26, 28, 36, 48 or 72
  --logo-style S        regular, bold, italic or underline
  --logo-colour C       the text's colour: black, maroon, green, olive, navy, purple, teal, grey, silver,
                        red (the default), lime, yellow, blue, fuchsia, aqua, white, or one of them as #RRGGBB
  --logo-background C   an opaque background behind the text: a colour name or any #RRGGBB
  --logo-strip S        bottom or right: a white strip added to the image carries the logo; none: on the image
)";

namespace {

// Keep this list in step with the branches of ApplyLogoFlag. A flag with a branch but no entry is
// refused by Logo's parser, and one with an entry but no branch ends in "unknown option".
const std::vector<std::string> kFlags = {"--logo",          "--logo-text",      "--logo-position",   "--logo-offset",
                                         "--logo-transparency", "--logo-rotate", "--logo-size",      "--logo-font",
                                         "--logo-font-size", "--logo-style",    "--logo-colour",     "--logo-color",
                                         "--logo-background", "--logo-strip"};

// Callers test this before std::stoi: nine digits reach 999999999 at most, which fits an int, and
// an empty or signed text never gets through to throw.
bool Digits(const std::string& s) {
  return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Sets a control by its name, so a name that FindControl does not know comes back as an error text
// instead of a null dereference.
std::optional<std::string> Set(Options& o, const char* name, const std::string& value) {
  const ControlBinding* c = FindControl(name);
  if (!c) return std::string("no control ") + name;
  return SetControl(o, *c, value);
}

// The colour of a name or #RRGGBB text, or nothing.
std::optional<TColor> ColourOf(const std::string& text) {
  // The numbers are item numbers for LogoListColour, and grey has two spellings for item 8. The
  // lookup is case-sensitive: "Red" is not found and, having no '#', yields nothing.
  static const std::map<std::string, int> kNames = {
      {"black", 1},  {"maroon", 2}, {"green", 3},   {"olive", 4},    {"navy", 5},   {"purple", 6},
      {"teal", 7},   {"grey", 8},   {"gray", 8},    {"silver", 9},   {"red", 10},   {"lime", 11},
      {"yellow", 12}, {"blue", 13}, {"fuchsia", 14}, {"aqua", 15},   {"white", 16}};
  if (auto it = kNames.find(text); it != kNames.end()) return LogoListColour(it->second);
  // std::stoul by itself would accept a sign, leading spaces or trailing rubbish, so the length
  // and each digit are checked first.
  if (text.size() == 7 && text[0] == '#' && text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
    const unsigned long rgb = std::stoul(text.substr(1), nullptr, 16);
    // Each cast keeps the low byte: for #1A2B3C the shift by 8 gives 1A2B, of which 2B remains as
    // green.
    return MakeColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
  }
  return std::nullopt;
}

}  // namespace

bool IsLogoFlag(const std::string& flag) {
  for (const std::string& f : kFlags)
    if (flag == f) return true;
  return false;
}

// A returned text is the error to show; std::nullopt means the flag was applied. Flags that touch
// the same field override each other, so the caller's order decides.
std::optional<std::string> ApplyLogoFlag(Options& o, const std::string& flag, const std::string& v) {
  if (flag == "--logo") {
    if (v.empty()) return "--logo needs a file name";
    o.LogoFile = v;
    // Page 0 selects the picture and page 1 the text, so the later of --logo and --logo-text wins.
    // The loser's file name or text stays in the options.
    o.LogoPage = 0;
    o.RzCheckBoxLogotip = true;
    return std::nullopt;
  }
  if (flag == "--logo-text") {
    // An empty text is accepted here; Logo reports it later, when page 1 is still the active one.
    o.RzEditTextLogotipa = v;
    o.LogoPage = 1;
    o.RzCheckBoxLogotip = true;
    return std::nullopt;
  }
  if (flag == "--logo-position") {
    static const std::map<std::string, const char*> kAnchors = {
        {"top-left", "RzRadioButtonLogVL"}, {"bottom-left", "RzRadioButtonLogNL"},
        {"centre", "RzRadioButtonLogCenter"}, {"center", "RzRadioButtonLogCenter"},
        {"top-right", "RzRadioButtonLogVP"}, {"bottom-right", "RzRadioButtonLogNP"}};
    auto it = kAnchors.find(v);
    if (it == kAnchors.end()) return "--logo-position takes top-left, bottom-left, centre, top-right or bottom-right";
    return Set(o, it->second, "1");
  }
  if (flag == "--logo-offset") {
    const size_t comma = v.find(',');
    // "10,20" sets X to 10 and Y to 20. A minus sign, a space or a second comma fails Digits, and
    // both halves are checked before either field changes.
    if (comma == std::string::npos || !Digits(v.substr(0, comma)) || !Digits(v.substr(comma + 1)))
      return "--logo-offset takes X,Y in whole pixels, not '" + v + "'";
    o.RzTrackBarLogX = std::stoi(v.substr(0, comma));
    o.RzTrackBarLogY = std::stoi(v.substr(comma + 1));
    return std::nullopt;
  }
  if (flag == "--logo-transparency" || flag == "--logo-rotate") {
    const bool transparency = flag == "--logo-transparency";
    const int max = transparency ? 255 : 360;
    // Digits has to come first, since std::stoi throws on text without a number. Both limits are
    // inclusive: 255 and 360 pass, 256 and 361 do not.
    if (!Digits(v) || std::stoi(v) > max) return flag + " takes 0.." + std::to_string(max) + ", not '" + v + "'";
    (transparency ? o.RzTrackBarLogTransparent : o.RzTrackBarLogRotate) = std::stoi(v);
    return std::nullopt;
  }
  if (flag == "--logo-size") {
    if (v == "original") return Set(o, "RzRadioButtonNoSizeLogotip", "1");
    // The field keeps the number as text without its sign: "50%" stores "50". A lone "%" is
    // stopped by the length test.
    if (v.size() >= 2 && v.back() == '%' && Digits(v.substr(0, v.size() - 1))) {
      o.RzEditSizeLogotip = v.substr(0, v.size() - 1);
      return Set(o, "RzRadioButtonSizeLogotip", "1");
    }
    return "--logo-size takes N% or original, not '" + v + "'";
  }
  if (flag == "--logo-font") {
    if (v.empty()) return "--logo-font needs a font name";
    o.RzFontComboBoxFont = v;
    return std::nullopt;
  }
  if (flag == "--logo-font-size") {
    // The combo box field holds the position in the list, not the points, so the list is searched
    // for the item whose size equals the value. A size between two items, such as 13, is refused
    // and not rounded.
    for (int item = 0; item < 16; ++item)
      if (Digits(v) && std::stoi(v) == FontPointsOfItem(item)) {
        o.RzComboBoxFontSize = item;
        return std::nullopt;
      }
    return "--logo-font-size takes 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48 or 72";
  }
  if (flag == "--logo-style") {
    static const std::map<std::string, int> kStyles = {{"regular", 0}, {"bold", 1}, {"italic", 2}, {"underline", 3}};
    auto it = kStyles.find(v);
    if (it == kStyles.end()) return "--logo-style takes regular, bold, italic or underline";
    o.RzComboBoxStyle = it->second;
    return std::nullopt;
  }
  if (flag == "--logo-colour" || flag == "--logo-color") {
    // The field stores an item number, so the colour is looked up again among the items, starting
    // at 1. A #RRGGBB value passes only when it equals one of their colours exactly.
    if (const std::optional<TColor> c = ColourOf(v))
      for (int item = 1; item < kLogoListColours; ++item)
        if (LogoListColour(item) == *c) {
          o.RzColorComboBoxColor = item;
          return std::nullopt;
        }
    return flag + " takes one of the list's 16 colours, by name or as #RRGGBB, not '" + v + "'";
  }
  if (flag == "--logo-background") {
    const std::optional<TColor> c = ColourOf(v);
    if (!c) return "--logo-background takes a colour name or #RRGGBB, not '" + v + "'";
    // Unlike the text colour, the background is stored as the colour itself, which is why it can
    // be any #RRGGBB.
    o.RzColorComboBoxLogFon = *c;
    o.LogAddFon = true;
    return std::nullopt;
  }
  if (flag == "--logo-strip") {
    if (v == "none") {
      // Only the strip is switched off; the choice between bottom and right is left as it was.
      o.RzCheckBoxLogoOutImage = false;
      return std::nullopt;
    }
    if (v != "bottom" && v != "right") return "--logo-strip takes bottom, right or none";
    o.RzCheckBoxLogoOutImage = true;
    return Set(o, v == "bottom" ? "RzRadioButtonOutImageBottem" : "RzRadioButtonOutImageRight", "1");
  }
  return "unknown option '" + flag + "'";
}

namespace {

constexpr const char* kLogoHelp = R"(Usage: ravlo-batch logo [OPTIONS] --for WIDTHxHEIGHT [--dump OUT.pam]

Prepares the logo exactly as the batch would for an image of WIDTHxHEIGHT pixels (read, scaled by percent,
or drawn from its text) and prints "WIDTHxHEIGHT key=#RRGGBB keyed" (or "opaque"): the logo's size, the
colour that blending leaves alone, and how it is drawn. --dump writes the logo as a PAM file. When the logo
cannot be prepared the reason goes to standard error and the exit status is 1.

Options:
  --settings FILE     start from a settings file (Settings.dat) instead of the designed defaults
  --set NAME=VALUE    set one dialog value by its control's name (see ravlo-batch convert --controls)
)";

int LogoUsage(const std::string& message) {
  std::fprintf(stderr, "ravlo-batch logo: %s\nRun 'ravlo-batch logo --help' for the options.\n", message.c_str());
  return 2;
}

// The PAM bytes of a 24-bit bitmap.
std::vector<uint8_t> PamOf(const TBitmap& b) {
  // PAM's text header ends with the ENDHDR line, and the pixel bytes must follow its new line
  // directly.
  const std::string header = "P7\nWIDTH " + std::to_string(b.Width()) + "\nHEIGHT " + std::to_string(b.Height()) +
                             "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  std::vector<uint8_t> row(static_cast<size_t>(b.Width()) * 3);
  for (int y = 0; y < b.Height(); ++y) {
    b.ReadRowBGR(y, row.data());
    // Rows arrive blue first while PAM's RGB wants red first, so bytes 10 20 30 go out as 30 20
    // 10.
    for (size_t x = 0; x < row.size(); x += 3) out.insert(out.end(), {row[x + 2], row[x + 1], row[x]});
  }
  return out;
}

}  // namespace

int Logo(const std::vector<std::string>& args) {
  Options o;
  std::optional<std::string> settings;
  // Kept as pairs in command-line order instead of being applied at once, because loading the
  // settings would overwrite them.
  std::vector<std::pair<std::string, std::string>> changes;
  std::string size, dump;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kLogoHelp, stdout);
      std::fputs(kLogoFlagsHelp, stdout);
      return 0;
    }
    std::string value;
    const size_t eq = a.find('=');
    const bool inline_value = a.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inline_value) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
    }
    if (a != "--settings" && a != "--set" && a != "--for" && a != "--dump" && !IsLogoFlag(a))
      return LogoUsage("unknown option '" + a + "'");
    // Each option that reaches this point takes a value, so a bare flag uses up the next argument,
    // and a flag at the end is a usage error.
    if (!inline_value) {
      if (i + 1 >= args.size()) return LogoUsage(a + " needs a value");
      value = args[++i];
    }
    if (a == "--settings") settings = value;
    else if (a == "--for") size = value;
    else if (a == "--dump") dump = value;
    else changes.emplace_back(a, value);
  }
  if (settings) {
    LoadedSettings loaded = LoadSettingsFile(*settings);
    if (loaded.state == SettingsFileState::Missing) return LogoUsage("no settings file " + *settings);
    if (loaded.state != SettingsFileState::Loaded) return LogoUsage(loaded.detail);
    o = loaded.options;
  }
  for (const auto& [flag, value] : changes) {
    std::optional<std::string> error;
    if (flag == "--set") {
      const size_t eq = value.find('=');
      // The value is cut at its first '=', so the control's text may itself contain one. Without
      // any '=' c is null, and the substr below, which relies on eq, is not evaluated.
      const ControlBinding* c = eq == std::string::npos ? nullptr : FindControl(value.substr(0, eq));
      error = c ? SetControl(o, *c, value.substr(eq + 1))
                : std::optional<std::string>("--set takes NAME=VALUE with a control's name, not '" + value + "'");
    } else {
      error = ApplyLogoFlag(o, flag, value);
    }
    if (error) return LogoUsage(*error);
  }
  const size_t x = size.find('x');
  // "640x480" splits into 640 and 480; an empty half, as in "640x", fails Digits.
  if (x == std::string::npos || !Digits(size.substr(0, x)) || !Digits(size.substr(x + 1)))
    return LogoUsage("--for takes the image's size as WIDTHxHEIGHT");
  const int width = std::stoi(size.substr(0, x)), height = std::stoi(size.substr(x + 1));

  PreparedLogo logo;
  try {
    // These checks look at the options after all changes, so they judge the page that the last
    // flag or the settings file left active.
    if (o.LogoPage != 0 && o.LogoPage != 1) {
      std::fputs("no logo page is active (FormLogotip.RzPageControl1): the batch stamps no logo\n", stderr);
      return 1;
    }
    if (o.LogoPage == 0 && !LogoFileExists(o.LogoFile)) {
      std::fprintf(stderr, "no logo file '%s': the batch stamps no picture logo\n", o.LogoFile.c_str());
      return 1;
    }
    if (o.LogoPage == 1 && o.RzEditTextLogotipa.empty()) {
      std::fputs("the logo text is empty: the batch stamps no text logo\n", stderr);
      return 1;
    }
    logo = PrepareBatchLogo(o, width, height, o.LogoPage == 1);
  } catch (const LogoLoadError&) {
    std::fputs("Невозможно загрузить файл логотипа!\n", stderr);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  // The dump comes before the result line, so a failed write leaves standard output empty and the
  // status is 1.
  if (!dump.empty()) {
    try {
      WriteFileSafely(dump, PamOf(logo.bitmap));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cannot write %s: %s\n", dump.c_str(), e.what());
      return 1;
    }
  }
  std::printf("%dx%d key=#%02X%02X%02X %s\n", logo.bitmap.Width(), logo.bitmap.Height(), ColorR(logo.key),
              ColorG(logo.key), ColorB(logo.key), logo.opaque ? "opaque" : "keyed");
  return 0;
}

}  // namespace ravlo::cli
