// The host of ravlo-batch convert: the options and flags answer what the window's controls and questions
// would, and each file's outcome is collected for the report.
#pragma once
#include <string>
#include <vector>

#include <chrono>

#include "cli/JsonReport.h"
#include "pipeline/Batch.h"

namespace ravlo::cli {

enum class Overwrite { No, Yes, Ask, Rename };

// What became of one chosen file.
struct FileReport {
  bool done = false;  // the batch reached the end of this file
  FileOutcome outcome = FileOutcome::NotWritten;
  std::string detail;  // the output path, or why the file was not written
  bool logo_notice = false;
  bool ended_early = false;  // the source ended before its last row
  std::string logo_note;     // why the logo was left empty (a logo file recognised but unreadable)
};

// Ctrl-C: the first one ends the batch after the current file, a second one the program.
void CatchInterrupts(bool on);
bool Interrupted();

class CliHost : public BatchHost {
 public:
  CliHost(Options options, std::vector<std::string> files, std::string dest, Overwrite overwrite, bool keep_going);

  // The batch that Ctrl-C stops.
  void Attach(TBatch* batch) { batch_ = batch; }
  // The machine-readable report that each file's line is added to as it ends (none by default).
  void SetReport(JsonReport* report) { report_ = report; }
  const std::vector<FileReport>& Reports() const { return reports_; }
  // True when the batch ended because a file's failure escaped and the batch was not to go on.
  bool EndedAtAFailedFile() const { return ended_at_failure_; }
  void ClearProgress();

  const Options& GetOptions() override { return options_; }
  std::vector<std::string> ChosenFiles() override { return files_; }
  // The destination, or the current file's folder below it when the sources' tree is kept (made as needed).
  std::string DestinationFolder() override;
  // The folder below the destination of each chosen file ("" or none: the destination itself).
  void SetSubfolders(std::vector<std::string> subfolders) { subfolders_ = std::move(subfolders); }
  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  bool AskReplace(const std::string& path) override;
  void ShowLogoSizeNotice() override { logo_notice_ = true; }
  // The offset sliders keep their lowered positions for the rest of the run, as in the window.
  void SetLogoSliderMaximum(LogoSlider slider, int maximum) override {
    SettleLogoSlider(slider == LogoSlider::X ? options_.RzTrackBarLogX : options_.RzTrackBarLogY, maximum);
  }
  void SetProgress(int percent) override;
  void ProcessMessages() override;
  void FileStarted(size_t index) override;
  void FileDone(size_t index, FileOutcome outcome, const std::string& detail) override;
  bool GoOnAfterFailure() override;

 private:
  ReportLine LineOf(size_t index, const FileReport& r) const;

  Options options_;
  std::vector<std::string> files_;
  std::string dest_;
  std::vector<std::string> subfolders_;
  Overwrite overwrite_;
  bool keep_going_;
  bool progress_;  // a progress line on standard error (a terminal)
  std::vector<FileReport> reports_;
  TBatch* batch_ = nullptr;
  size_t current_ = 0;
  std::vector<std::string> messages_;  // shown during the current file
  bool logo_notice_ = false;
  bool ended_at_failure_ = false;
  JsonReport* report_ = nullptr;
  std::chrono::steady_clock::time_point started_;
};

// The report's line of a file that the batch did not reach.
ReportLine NotReachedLine(const std::string& file, const std::string& why);

}  // namespace ravlo::cli
