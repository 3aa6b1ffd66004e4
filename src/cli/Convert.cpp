// ravlo-batch convert: the window's batch from the command line. The options come from a settings file
// or the dialogs' designed defaults, changed by --set and the friendly flags; TBatch::ProcessFiles then runs
// exactly the window's steps, and the window's questions are answered by flags.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/Commands.h"
#include "pipeline/Batch.h"
#include "pipeline/OutputFormats.h"
#include "pipeline/OutputName.h"
#include "pipeline/SettingsRecord.h"

namespace ravlo::cli {

namespace {

constexpr const char* kHelp = R"(Usage: ravlo-batch convert [OPTIONS] --out DIR FILE...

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
  --format F          @FORMATS@
  --quality N         JPEG quality 1..100
  --png-level N       PNG compression level 0..9
  --bits N            BMP and TGA depth: 1, 4, 8, 16, 24 or 32
  --colors N          icon colours: 16 or 256
  --size S            N (pixels, keeping proportions), N% (percent), Ncm, Nmm, WxH (exact size in pixels),
                      or keep (no resizing, only conversion)
  --filter F          box, triangle, hermite, bell, bspline, lanczos3, mitchell, none, or the index 0..7
  --sharpen N         sharpness 0..40 (0: none)
  --name R            keep (the source's name), thumb (name_thumb), number (1, 2, 3, ...),
                      number:START (START, START+1, ...), number:START:SKIP (every SKIP+1: the name dialog's
                      "через" field), suffix:WORD (name_WORD), word:WORD (WORD_1, WORD_2, ...)
  --overwrite MODE    what to do with an existing output file: no (keep it and report the file as skipped;
                      the default), yes (replace it), ask (a question on standard input: y, n, or a for yes
                      to this and every later file)
  --stop-on-failure   end the batch at the first file that fails (by default the batch goes on)
  --out DIR           the destination folder (must exist)
  --controls          list every control name with its kind, range and default, and exit
  --help              this text

Output: one line per file on standard output (written, skipped or failed, with the reason), then the
counts. On a terminal a progress line is shown on standard error. Ctrl-C ends the batch after the current
file. Exit status: 0 when every file was written, 1 when any file was skipped or failed, 2 for bad usage.
)";

// The help with the format names of the output format table.
std::string HelpText() {
  std::string names;
  const auto formats = OutputFormats();
  for (size_t i = 0; i < formats.size(); ++i)
    names += std::string(i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + formats[i].cli_names[0];
  std::string help = kHelp;
  help.replace(help.find("@FORMATS@"), 9, names);
  return help;
}

volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnInterrupt(int) {
  g_interrupted = 1;
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program at once
}

enum class Overwrite { No, Yes, Ask };

struct FileReport {
  bool started = false;
  std::string written;       // the output path
  std::string kept;          // an existing output that was not replaced
  std::string failure;       // why the file was not written
  std::vector<std::string> messages;
  bool logo_notice = false;
};

// The host of the command line: the options and flags answer what the window's controls and questions
// would; per-file outcomes are collected for the summary.
class CliHost : public BatchHost {
 public:
  CliHost(Options options, std::vector<std::string> files, std::string dest, Overwrite overwrite, bool keep_going)
      : options_(std::move(options)), files_(std::move(files)), dest_(std::move(dest)), overwrite_(overwrite),
        keep_going_(keep_going), reports_(files_.size()), progress_(isatty(STDERR_FILENO)) {}

  void Attach(TBatch* batch) { batch_ = batch; }
  void BeginRun() { started_index_ = -1; }
  std::vector<FileReport>& Reports() { return reports_; }
  FileReport* Current() {
    const int i = batch_ ? batch_->CurrentFile : -1;
    return i >= 0 && i < static_cast<int>(reports_.size()) ? &reports_[static_cast<size_t>(i)] : nullptr;
  }
  void ClearProgress() {
    if (progress_) std::fputs("\r\033[K", stderr);
  }

  const Options& GetOptions() override { return options_; }
  std::vector<std::string> ChosenFiles() override { return files_; }
  std::string DestinationFolder() override { return dest_; }

  void ShowMessage(const std::string& text) override {
    if (FileReport* r = Current()) r->messages.push_back(text);
    else std::fprintf(stderr, "%s\n", text.c_str());
  }
  bool AskYesNo(const std::string& text) override {
    // The batch's question after a file that could not be loaded or resized.
    if (FileReport* r = Current()) {
      if (r->failure.empty()) r->failure = batch_ ? FailureOf(*batch_) : FirstLine(text);
    }
    return keep_going_ && !g_interrupted;
  }
  bool AskReplace(const std::string& path) override {
    FileReport* r = Current();
    bool replace = false;
    if (overwrite_ == Overwrite::Ask) {
      ClearProgress();
      std::fprintf(stderr, "%s exists. Replace it? [y]es, [n]o, [a]ll: ", path.c_str());
      std::fflush(stderr);
      std::string answer;
      if (!std::getline(std::cin, answer)) answer = "n";
      if (answer == "a" || answer == "all") {
        options_.RzCheckBoxWarning = true;  // the box "do not ask again until the end of the batch"
        replace = true;
      } else {
        replace = answer == "y" || answer == "yes";
      }
    }
    if (!replace && r) r->kept = path;
    return replace;
  }
  void ShowLogoSizeNotice() override {
    if (FileReport* r = Current()) r->logo_notice = true;
  }

  void SetProgress(int percent) override {
    if (!batch_) return;
    // Each file step sets the bar once when it begins and back to 0 when it ends.
    const int i = batch_->CurrentFile;
    if (i < 0 || i >= static_cast<int>(reports_.size())) return;
    FileReport& r = reports_[static_cast<size_t>(i)];
    if (i != started_index_) {
      started_index_ = i;
      r.started = true;
      if (progress_) {
        std::fprintf(stderr, "\r\033[K[%d/%zu] %3d%% %s", i + 1, files_.size(), percent, files_[static_cast<size_t>(i)].c_str());
        std::fflush(stderr);
      }
    } else {
      r.written = batch_->LastWrittenFile;
      const bool failed = batch_->LoadFailed || batch_->ResizeFailed || batch_->LogoFailed;
      if (r.failure.empty() && failed) r.failure = FailureOf(*batch_);
    }
  }
  void ProcessMessages() override {
    if (g_interrupted && batch_ && !batch_->StopRequested) batch_->RequestStop();
  }

 private:
  static std::string FailureOf(const TBatch& b) {
    if (b.LoadFailed) return "cannot load " + b.SourceFileName + ": " + b.FailReason;
    if (b.ResizeFailed) return "cannot resize " + b.SourceFileName + ": " + b.FailReason;
    return b.FailReason.empty() ? "not converted" : b.FailReason;
  }
  static std::string FirstLine(const std::string& text) {
    const size_t cr = text.find_first_of("\r\n");
    return cr == std::string::npos ? text : text.substr(0, cr);
  }

  Options options_;
  std::vector<std::string> files_;
  std::string dest_;
  Overwrite overwrite_;
  bool keep_going_;
  std::vector<FileReport> reports_;
  bool progress_;
  TBatch* batch_ = nullptr;
  int started_index_ = -1;
};

int Usage(const std::string& message) {
  std::fprintf(stderr, "ravlo-batch convert: %s\nRun 'ravlo-batch convert --help' for the options.\n",
               message.c_str());
  return 2;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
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
    switch (c.kind) {
      case ControlKind::Check: kind = "check box 0/1"; break;
      case ControlKind::Radio: kind = "radio button 0/1"; break;
      case ControlKind::Slider: kind = "slider " + std::to_string(c.min) + ".." + (c.max == INT32_MAX ? "" : std::to_string(c.max)); break;
      case ControlKind::List: kind = "list item " + std::to_string(c.min) + ".." + (c.max == INT32_MAX ? "" : std::to_string(c.max)) + " or -1"; break;
      case ControlKind::Page: kind = "page " + std::to_string(c.min) + ".." + std::to_string(c.max); break;
      case ControlKind::Text: kind = c.capacity ? "text (" + std::to_string(c.capacity) + " kept)" : "text"; break;
      case ControlKind::Colour: kind = "colour 0x00BBGGRR"; break;
    }
    std::printf("%-40s %-12s %-28s default %s\n", name.c_str(), c.dialog, kind.c_str(), value.c_str());
  }
}

// Sets a control by name or returns the error text.
std::optional<std::string> Set(Options& o, const std::string& name, const std::string& value) {
  const ControlBinding* c = FindControl(name);
  if (!c) return "no control is named '" + name + "' (--controls lists them)";
  return SetControl(o, *c, value);
}

// The friendly flags, each as settings of controls.
std::optional<std::string> ApplyFriendly(Options& o, const std::string& flag, const std::string& v) {
  if (flag == "--format") {
    const OutputFormat* format = OutputFormatNamed(v);
    if (!format) return "unknown format '" + v + "'";
    return Set(o, "FormFormat.RzPageControl1", std::to_string(format->page));
  }
  if (flag == "--quality") return Set(o, "RzTrackBarJPG", v);
  if (flag == "--png-level") return Set(o, "RzTrackBarPNG", v);
  if (flag == "--bits") {
    static const std::map<std::string, std::pair<const char*, const char*>> depths = {
        {"1", {"RzRadioButtonBMP1bit", "RzRadioButtonTGA1bit"}},    {"4", {"RzRadioButtonBMP4bits", "RzRadioButtonTGA4bit"}},
        {"8", {"RzRadioButtonBMP8bits", "RzRadioButtonTGA8bit"}},   {"16", {"RzRadioButtonBMP16bits", "RzRadioButtonTGA16bit"}},
        {"24", {"RzRadioButtonBMP24bits", "RzRadioButtonTGA24bit"}}, {"32", {"RzRadioButtonBMP32bits", "RzRadioButtonTGA32bit"}}};
    auto it = depths.find(v);
    if (it == depths.end()) return "--bits takes 1, 4, 8, 16, 24 or 32";
    Set(o, it->second.first, "1");
    return Set(o, it->second.second, "1");
  }
  if (flag == "--colors") {
    if (v == "16") return Set(o, "RzRadioButton16Colors", "1");
    if (v == "256") return Set(o, "RzRadioButton256Colors", "1");
    return "--colors takes 16 or 256";
  }
  if (flag == "--size") {
    if (v == "keep") return Set(o, "RzNoChSize", "1");
    const size_t x = v.find('x');
    if (x != std::string::npos) {
      const std::string w = v.substr(0, x), h = v.substr(x + 1);
      if (!AllDigits(w) || !AllDigits(h)) return "--size WxH takes two whole numbers";
      Set(o, "RzChSizePol", "1");
      o.RzEditWith = w;
      o.RzEditHight = h;
      return std::nullopt;
    }
    struct Unit { const char* suffix; const char* button; std::string Options::*field; };
    static const Unit units[] = {{"%", "RzChSizeProc", &Options::RzEditProc},
                                 {"cm", "RzChSizeSm", &Options::RzEditSm},
                                 {"mm", "RzChSizeMm", &Options::RzEditMm},
                                 {"", "RzChSizePix", &Options::RzEditPix}};
    for (const Unit& u : units) {
      const std::string suffix = u.suffix;
      if (v.size() < suffix.size() || v.compare(v.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
      const std::string n = v.substr(0, v.size() - suffix.size());
      if (!AllDigits(n)) break;
      Set(o, u.button, "1");
      o.*u.field = n;
      return std::nullopt;
    }
    return "--size takes N, N%, Ncm, Nmm, WxH or keep, not '" + v + "'";
  }
  if (flag == "--filter") {
    static const std::map<std::string, int> filters = {
        {"box", 0},      {"triangle", 1}, {"hermite", 2}, {"bell", 3},     {"bspline", 4},
        {"b-spline", 4}, {"lanczos3", 5}, {"lanczos", 5}, {"mitchell", 6}, {"none", 7}};
    auto it = filters.find(v);
    if (it != filters.end()) {
      o.RzComboBoxFilter = it->second;
      return std::nullopt;
    }
    if (!AllDigits(v)) return "unknown filter '" + v + "'";
    return Set(o, "RzComboBoxFilter", v);
  }
  if (flag == "--sharpen") {
    if (!AllDigits(v) || v.size() > 2 || std::stoi(v) > 40) return "--sharpen takes 0..40";
    o.RzChet = std::stoi(v) + 1;  // the slider's position is the shown value plus one
    return std::nullopt;
  }
  if (flag == "--name") {
    const size_t colon = v.find(':');
    const std::string rule = v.substr(0, colon), arg = colon == std::string::npos ? "" : v.substr(colon + 1);
    const bool has_arg = colon != std::string::npos;
    if (rule == "keep" && !has_arg) return Set(o, "RzNoChName", "1");
    if (rule == "thumb" && !has_arg) return Set(o, "RzAddTrumb", "1");
    if (rule == "number" && !has_arg) return Set(o, "RzChPorNumber", "1");
    if (rule == "number") {
      const size_t second = arg.find(':');
      const std::string start = arg.substr(0, second);
      try {
        StrToInt(start);
        if (second == std::string::npos) {
          o.RzEditStartCifry = start;
          return Set(o, "RzWithCifry", "1");
        }
        const std::string skip = arg.substr(second + 1);
        StrToInt(skip);
        o.RzEditStartCyfryCherez = start;
        o.RzEditCherez = skip;
        return Set(o, "RzWithCifryCherez", "1");
      } catch (const ConversionError&) {
        return "--name number:START[:SKIP] takes whole numbers";
      }
    }
    if (rule == "suffix" && !arg.empty()) {
      o.RzEditAddWord = arg;
      return Set(o, "RzAddWord", "1");
    }
    if (rule == "word" && !arg.empty()) {
      o.RzEditAddWordAndCifru = arg;
      return Set(o, "RzChWordAddNumber", "1");
    }
    return "unknown name rule '" + v + "'";
  }
  return "unknown option '" + flag + "'";
}

// What the dialogs' close checks and the batch's number fields need, checked before any file is touched:
// a radio group with nothing checked, an output page outside the list, a number field that is not a number.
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
  if (!OutputFormatOfPage(o.FormatPage)) return "no output format is chosen (FormFormat.RzPageControl1 is " + std::to_string(o.FormatPage) + ")";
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

}  // namespace

int Convert(const std::vector<std::string>& args) {
  std::optional<std::string> settings_file;
  std::vector<std::pair<std::string, std::string>> changes;  // flag, value, in command-line order
  std::vector<std::string> files;
  std::string out;
  Overwrite overwrite = Overwrite::No;
  bool keep_going = true;

  static const char* const kValued[] = {"--settings", "--set",  "--format", "--quality", "--png-level",
                                        "--bits",     "--colors", "--size", "--filter",  "--sharpen",
                                        "--name",     "--overwrite", "--out"};
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (options_done || a.size() < 2 || a[0] != '-' || a == "-") {
      files.push_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    }
    if (a == "--controls") {
      ListControls();
      return 0;
    }
    if (a == "--stop-on-failure") {
      keep_going = false;
      continue;
    }
    std::string value;
    const size_t eq = a.find('=');
    bool has_value = false;
    if (eq != std::string::npos && a.rfind("--", 0) == 0) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      has_value = true;
    }
    bool valued = false;
    for (const char* v : kValued) valued = valued || a == v;
    if (!valued) return Usage("unknown option '" + a + "'");
    if (!has_value) {
      if (i + 1 >= args.size()) return Usage(a + " needs a value");
      value = args[++i];
    }
    if (a == "--settings") settings_file = value;
    else if (a == "--out") out = value;
    else if (a == "--overwrite") {
      if (value == "no") overwrite = Overwrite::No;
      else if (value == "yes") overwrite = Overwrite::Yes;
      else if (value == "ask") overwrite = Overwrite::Ask;
      else return Usage("--overwrite takes ask, yes or no");
    } else {
      changes.emplace_back(a, value);
    }
  }

  Options options;
  if (settings_file) {
    LoadedSettings loaded = LoadSettingsFile(*settings_file);
    if (loaded.state == SettingsFileState::Missing) return Usage("no settings file " + *settings_file);
    if (loaded.state != SettingsFileState::Loaded) return Usage(loaded.detail);
    options = loaded.options;
  }
  for (const auto& [flag, value] : changes) {
    std::optional<std::string> error;
    if (flag == "--set") {
      const size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return Usage("--set takes NAME=VALUE, not '" + value + "'");
      error = Set(options, value.substr(0, eq), value.substr(eq + 1));
    } else {
      error = ApplyFriendly(options, flag, value);
    }
    if (error) return Usage(*error);
  }
  // The overwrite box starts as the Start button leaves it (unticked), unless every file may be replaced.
  options.RzCheckBoxWarning = overwrite == Overwrite::Yes;
  options.RzCheckBoxWarningLog = false;

  if (out.empty()) return Usage("--out DIR is required");
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  std::error_code ec;
  if (!std::filesystem::is_directory(out, ec)) return Usage("the destination " + out + " is not a folder");
  if (files.empty()) return Usage("no files to convert");
  if (auto error = CheckOptions(options)) return Usage(*error);

  CliHost host(options, files, out, overwrite, keep_going);
  TBatch batch(host);
  host.Attach(&batch);
  std::signal(SIGINT, OnInterrupt);

  // An error that escapes the batch (a file that cannot be written) fails that file; the batch then goes on
  // with the next file, its running number as if nothing had happened.
  std::string ended_because;
  for (;;) {
    host.BeginRun();
    try {
      batch.ProcessFiles();
      break;
    } catch (const ConversionError& e) {
      // A number field that is not a number: every later file would fail the same way.
      if (FileReport* r = host.Current()) {
        r->failure = e.what();
        r->written.clear();
      }
      ended_because = e.what();
      break;
    } catch (const std::exception& e) {
      const int current = batch.CurrentFile;
      if (FileReport* r = host.Current()) {
        r->failure = e.what();
        r->written.clear();
      } else {
        ended_because = e.what();
      }
      if (!keep_going || g_interrupted || current < 0 || static_cast<size_t>(current) + 1 >= files.size()) break;
      batch.FirstFile = static_cast<size_t>(current) + 1;
    }
  }
  std::signal(SIGINT, SIG_DFL);
  host.ClearProgress();

  int written = 0, skipped = 0, failed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const FileReport& r = host.Reports()[i];
    const std::string note = r.logo_notice ? " (the logo is larger than the image)" : "";
    if (!r.failure.empty()) {
      ++failed;
      std::printf("failed   %s: %s\n", files[i].c_str(), r.failure.c_str());
    } else if (!r.written.empty()) {
      ++written;
      std::printf("written  %s -> %s%s\n", files[i].c_str(), r.written.c_str(), note.c_str());
    } else if (!r.kept.empty()) {
      ++skipped;
      std::printf("skipped  %s: %s exists and was kept%s\n", files[i].c_str(), r.kept.c_str(),
                  overwrite == Overwrite::No ? " (--overwrite yes replaces it)" : "");
    } else if (r.started) {
      ++failed;
      std::printf("failed   %s: %s\n", files[i].c_str(),
                  r.messages.empty() ? "not written" : r.messages.back().c_str());
    } else {
      ++skipped;
      std::printf("skipped  %s: not converted, the batch ended%s\n", files[i].c_str(),
                  g_interrupted ? " (interrupted)" : ended_because.empty() ? "" : (": " + ended_because).c_str());
    }
  }
  std::printf("%d written, %d skipped, %d failed\n", written, skipped, failed);
  return written == static_cast<int>(files.size()) ? 0 : 1;
}

}  // namespace ravlo::cli
