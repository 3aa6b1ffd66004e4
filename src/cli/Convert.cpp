// ravlo-batch convert: the window's batch from the command line. The options come from a settings file
// or the dialogs' designed defaults, changed by --set and the friendly flags; TBatch::ProcessFiles then runs
// exactly the window's steps, the window's questions are answered by flags, and each file's outcome is
// reported.
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "cli/CliHost.h"
#include "cli/Commands.h"
#include "cli/ConvertFlags.h"
#include "cli/ConvertReport.h"
#include "cli/Printable.h"
#include "pipeline/LogoCheck.h"
#include "pipeline/SettingsRecord.h"
#include "pipeline/SourceTree.h"
#include "pixel/Resample.h"
#include "platform/OpenFile.h"
#include "readers/InputFormats.h"

namespace ravlo::cli {

namespace {

int Usage(const std::string& message) {
  std::fprintf(stderr, "ravlo-batch convert: %s\nRun 'ravlo-batch convert --help' for the options.\n",
               Printable(message).c_str());
  return 2;
}

// The processors this process may run on (taskset and cgroups narrow them).
int UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The logo dialog's close check, and a logo file that no logo reader would take: a logo the batch could not
// use stops the run before it starts.
std::optional<std::string> CheckLogo(const Options& o) {
  std::string why;
  const std::string refusal = LogoCloseRefusal(o, &why);
  if (!refusal.empty()) return why.empty() ? refusal : refusal + " (" + o.LogoFile + ": " + why + ")";
  if (o.RzCheckBoxLogotip && o.LogoPage == 0 && !HasLogoReader(o.LogoFile)) {
    // The masks of the logo chooser's first entry, "Все поддерживаемые файлы логотипа".
    const std::string filter = ChooserFilter(Chooser::kLogo);
    const size_t from = filter.find('|') + 1, to = filter.find('|', from);
    return "the logo file " + o.LogoFile + " has none of the logo's extensions (" + filter.substr(from, to - from) +
           "): the batch would stamp no logo";
  }
  return std::nullopt;
}

}  // namespace

int Convert(const std::vector<std::string>& args) {
  auto parsed = ParseConvertArgs(args);
  if (const std::string* error = std::get_if<std::string>(&parsed)) return Usage(*error);
  ConvertRequest& request = std::get<ConvertRequest>(parsed);
  if (request.action == ConvertRequest::Action::Help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (request.action == ConvertRequest::Action::Controls) {
    ListControls();
    return 0;
  }

  Options options;
  if (request.settings_file) {
    LoadedSettings loaded = LoadSettingsFile(*request.settings_file);
    if (loaded.state == SettingsFileState::Missing) return Usage("no settings file " + *request.settings_file);
    if (loaded.state != SettingsFileState::Loaded) return Usage(loaded.detail);
    options = loaded.options;
  }
  for (const auto& [flag, value] : request.changes)
    if (auto error = ApplyChange(options, flag, value)) return Usage(*error);
  // The overwrite box starts as the Start button leaves it (unticked), unless every file may be replaced.
  options.RzCheckBoxWarning = request.overwrite == Overwrite::Yes;
  options.RzCheckBoxWarningLog = false;

  if (request.files_from) {
    if (*request.files_from == "-" && request.overwrite == Overwrite::Ask)
      return Usage("--files-from - and --overwrite ask both read standard input");
    if (auto error = ReadFileList(*request.files_from, request.null_separated, request.files)) return Usage(*error);
  } else if (request.null_separated) {
    return Usage("--null goes with --files-from");
  }
  const ExpandedSources sources = ExpandSources(request.files, request.recursive);
  // A shard keeps the places of its files in the whole list, for their numbers.
  std::vector<size_t> places;
  if (request.shards > 0) places = ShardPlaces(sources.files.size(), request.shard, request.shards);
  request.files.clear();
  std::vector<std::string> subfolders;
  for (size_t i = 0; i < (request.shards > 0 ? places.size() : sources.files.size()); ++i) {
    const SourceFile& f = sources.files[request.shards > 0 ? places[i] : i];
    request.files.push_back(f.path);
    subfolders.push_back(f.subfolder);
  }

  std::string out = request.out;
  if (out.empty()) return Usage("--out DIR is required");
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  std::error_code ec;
  if (!std::filesystem::is_directory(out, ec)) return Usage("the destination " + out + " is not a folder");
  if (request.files.empty() && request.shards == 0 && sources.ignored.empty()) return Usage("no files to convert");
  if (auto error = CheckOptions(options)) return Usage(*error);
  if (auto error = CheckLogo(options)) return Usage(*error);

  std::unique_ptr<JsonReport> report;
  if (!request.report.empty()) {
    try {
      report = std::make_unique<JsonReport>(request.report);
    } catch (const std::exception& e) {
      return Usage(e.what());
    }
  }

  CliHost host(options, request.files, out, request.overwrite, request.keep_going);
  TBatch batch(host);
  host.Attach(&batch);
  host.SetReport(report.get());
  host.SetSubfolders(std::move(subfolders));
  if (request.shard <= 1)  // one shard says it for all
    for (const std::string& f : sources.ignored)
      std::printf("ignored  %s: no reader recognises its content\n", Printable(f).c_str());
  if (request.shards > 0) batch.SetListPositions(places);
  const int jobs = request.jobs > 0 ? request.jobs : UsableProcessors();
  if (jobs > 1) {
    // Files are loaded and resized ahead on `jobs` workers, one thread each; the driver names, asks and
    // writes in file order.
    SetPixelThreads(1);
    batch.SetPrefetch(jobs, true);
  }
  CatchInterrupts(true);
  // A failure that escapes a file is reported with it, and the host says whether the batch goes on; one that
  // escapes the batch otherwise (a number field) ends it, and the files not reached say why.
  std::string ended_because;
  try {
    batch.ProcessFiles();
  } catch (const std::exception& e) {
    if (!host.EndedAtAFailedFile()) ended_because = e.what();
  }
  CatchInterrupts(false);
  host.ClearProgress();
  if (report)
    for (size_t i = 0; i < request.files.size(); ++i)
      if (!host.Reports()[i].done)
        report->Add(NotReachedLine(request.files[i], Interrupted() ? "interrupted" : ended_because));
  return PrintReport(request.files, host.Reports(), request.overwrite, ended_because);
}

}  // namespace ravlo::cli
