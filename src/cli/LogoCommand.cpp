/*
 * Reads a command line, prepares one logo for a given image size through PrepareBatchLogo and
 * prints its size, key colour and drawing mode. Logo only collects the changes while it walks the
 * arguments, and applies them once a settings file has had its chance to replace the default
 * options. Cases without a logo to stamp are turned away before the preparation. Exit status 2
 * stands for wrong usage, 1 for a logo that cannot be prepared or dumped.
 */
#include "cli/LogoCommand.h"

#include <cstdio>

#include "cli/ConvertFlags.h"
#include "cli/Pam.h"
#include "cli/Printable.h"
#include "logo/Logo.h"
#include "pipeline/Batch.h"
#include "pipeline/SettingsRecord.h"
#include "platform/SafeFile.h"

namespace ravlo::cli {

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

// At most nine digits means at most 999999999, which fits an int, so the std::stoi calls in Logo
// cannot throw. Signs, spaces and the empty string are refused.
bool Digits(const std::string& s) {
  return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

int LogoUsage(const std::string& message) {
  std::fprintf(stderr, "ravlo-batch logo: %s\nRun 'ravlo-batch logo --help' for the options.\n",
               Printable(message).c_str());
  return 2;
}

}  // namespace

int Logo(const std::vector<std::string>& args) {
  Options o;
  std::optional<std::string> settings;
  std::vector<std::pair<std::string, std::string>> changes;
  std::string size, dump;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kLogoHelp, stdout);
      std::fputs(LogoFlagsHelp().c_str(), stdout);
      return 0;
    }
    std::string value;
    const size_t eq = a.find('=');
    // The split is at the first '=', so "--logo-text=a=b" gives the flag --logo-text and the value
    // "a=b".
    const bool inline_value = a.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inline_value) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
    }
    if (a != "--settings" && a != "--set" && a != "--for" && a != "--dump" && !IsLogoFlag(a))
      return LogoUsage("unknown option '" + a + "'");
    if (!inline_value) {
      if (i + 1 >= args.size()) return LogoUsage(a + " needs a value");
      // The next argument is the value even when it begins with "--"; advancing i keeps the loop
      // from reading it again as an option.
      value = args[++i];
    }
    if (a == "--settings") settings = value;
    else if (a == "--for") size = value;
    else if (a == "--dump") dump = value;
    else changes.emplace_back(a, value);
  }
  // This assignment replaces the whole of o, so it has to come before the changes. --settings may
  // therefore stand anywhere on the command line.
  if (settings) {
    LoadedSettings loaded = LoadSettingsFile(*settings);
    if (loaded.state == SettingsFileState::Missing) return LogoUsage("no settings file " + *settings);
    if (loaded.state != SettingsFileState::Loaded) return LogoUsage(loaded.detail);
    o = loaded.options;
  }
  for (const auto& [flag, value] : changes)
    if (std::optional<std::string> error = ApplyChange(o, flag, value)) return LogoUsage(*error);
  // For "800x600" x is 3, giving 800 and 600. A second 'x' stays in the right half and fails
  // Digits; a missing --for leaves size empty and ends here too.
  const size_t x = size.find('x');
  if (x == std::string::npos || !Digits(size.substr(0, x)) || !Digits(size.substr(x + 1)))
    return LogoUsage("--for takes the image's size as WIDTHxHEIGHT");
  const int width = std::stoi(size.substr(0, x)), height = std::stoi(size.substr(x + 1));

  PreparedLogo logo;
  try {
    if (o.LogoPage != 0 && o.LogoPage != 1) {
      std::fputs("no logo page is active (FormLogotip.RzPageControl1): the batch stamps no logo\n", stderr);
      return 1;
    }
    if (o.LogoPage == 0 && !LogoFileExists(o.LogoFile)) {
      std::fprintf(stderr, "no logo file '%s': the batch stamps no picture logo\n", Printable(o.LogoFile).c_str());
      return 1;
    }
    if (o.LogoPage == 1 && o.RzEditTextLogotipa.empty()) {
      std::fputs("the logo text is empty: the batch stamps no text logo\n", stderr);
      return 1;
    }
    logo = PrepareBatchLogo(o, width, height, o.LogoPage == 1);
  } catch (const LogoLoadError& e) {
    // Handlers are tried in order, so standing first keeps this message for a load error even if
    // its type is also a std::exception.
    std::fprintf(stderr, "Невозможно загрузить файл логотипа! (%s)\n", Printable(e.what()).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", Printable(e.what()).c_str());
    return 1;
  }
  if (logo.too_large) {
    // Not made at all: the batch would give the logo-size notice and write the file without logo.
    std::fputs("the logo is larger than the image: the batch writes the file without logo\n", stderr);
    return 1;
  }
  // Only a warning: the dump and the result line still follow, and the exit status can still be 0.
  if (!logo.note.empty())
    std::fprintf(stderr, "the logo file could not be read (%s): the logo is empty\n", Printable(logo.note).c_str());
  if (!dump.empty()) {
    try {
      WriteFileSafely(dump, PamBytes(logo.bitmap));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cannot write %s: %s\n", Printable(dump).c_str(), Printable(e.what()).c_str());
      return 1;
    }
  }
  std::printf("%dx%d key=#%02X%02X%02X %s\n", logo.bitmap.Width(), logo.bitmap.Height(), ColorR(logo.key),
              ColorG(logo.key), ColorB(logo.key), logo.opaque ? "opaque" : "keyed");
  return 0;
}

}  // namespace ravlo::cli
