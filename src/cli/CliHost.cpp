#include "cli/CliHost.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

#include "cli/Printable.h"
#include "pipeline/SourceTree.h"
#include "platform/SafeFile.h"

namespace ravlo::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// The program ends at once, as the signal's default would end it, but leaves no temporary file behind.
extern "C" void OnEndNow(int sig) {
  RemovePendingTemporaryFiles();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

extern "C" void OnInterrupt(int) {
  g_interrupted = 1;
  std::signal(SIGINT, OnEndNow);  // a second Ctrl-C ends the program at once
}

}  // namespace

void CatchInterrupts(bool on) {
  std::signal(SIGINT, on ? OnInterrupt : SIG_DFL);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, on ? OnEndNow : SIG_DFL);
}
bool Interrupted() { return g_interrupted != 0; }

CliHost::CliHost(Options options, std::vector<std::string> files, std::string dest, Overwrite overwrite,
                 bool keep_going)
    : options_(std::move(options)), files_(std::move(files)), dest_(std::move(dest)), overwrite_(overwrite),
      keep_going_(keep_going), progress_(isatty(STDERR_FILENO)), reports_(files_.size()) {}

void CliHost::ClearProgress() {
  if (progress_) std::fputs("\r\033[K", stderr);
}

std::string CliHost::DestinationFolder() {
  if (current_ >= subfolders_.size() || subfolders_[current_].empty()) return dest_;
  return MakeSubfolder(dest_, subfolders_[current_]);
}

void CliHost::ShowMessage(const std::string& text) { messages_.push_back(text); }

// The batch's question after a file that could not be loaded or resized (its reason is in FileDone).
bool CliHost::AskYesNo(const std::string&) { return keep_going_ && !Interrupted(); }

bool CliHost::AskReplace(const std::string& path) {
  if (overwrite_ != Overwrite::Ask) return false;
  ClearProgress();
  std::fprintf(stderr, "%s exists. Replace it? [y]es, [n]o, [a]ll: ", Printable(path).c_str());
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;  // the input ended without an answer: keep the file
  if (answer == "a" || answer == "all") {
    options_.RzCheckBoxWarning = true;  // the box "do not ask again until the end of the batch"
    return true;
  }
  return answer == "y" || answer == "yes";
}

void CliHost::SetProgress(int percent) {
  // The bar is set once as a file begins and back to 0 as it ends.
  if (!progress_ || percent == 0 || current_ >= files_.size()) return;
  std::fprintf(stderr, "\r\033[K[%zu/%zu] %3d%% %s", current_ + 1, files_.size(), percent,
               Printable(files_[current_]).c_str());
  std::fflush(stderr);
}

void CliHost::ProcessMessages() {
  if (Interrupted() && batch_ && !batch_->StopRequested) batch_->RequestStop();
}

void CliHost::FileStarted(size_t index) {
  current_ = index;
  started_ = std::chrono::steady_clock::now();
  messages_.clear();
  logo_notice_ = false;
}

void CliHost::FileDone(size_t index, FileOutcome outcome, const std::string& detail) {
  if (index >= reports_.size()) return;
  FileReport& r = reports_[index];
  r.done = true;
  r.outcome = outcome;
  // A step that told the user why but gave no reason of its own: its message is the reason.
  r.detail = detail.empty() && !messages_.empty() ? messages_.back() : detail;
  r.logo_notice = logo_notice_;
  r.ended_early = batch_ && batch_->SourceEndedEarly;
  if (batch_ && !batch_->LogoNote.empty())
    r.logo_note = "the logo file could not be read: " + batch_->LogoNote + "; written without logo";
  if (report_ && batch_) report_->Add(LineOf(index, r));
}

ReportLine CliHost::LineOf(size_t index, const FileReport& r) const {
  ReportLine line;
  line.source = files_[index];
  line.in_width = batch_->SourceWidth;
  line.in_height = batch_->SourceHeight;
  line.in_bytes = FileBytes(line.source);
  line.milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
  switch (r.outcome) {
    case FileOutcome::Written:
      line.output = r.detail;
      line.status = batch_->PlannedFile.empty() || batch_->PlannedFile == r.detail ? "written" : "renamed";
      if (batch_->WorkBitmap) {
        line.out_width = batch_->WorkBitmap->Width();
        line.out_height = batch_->WorkBitmap->Height();
      }
      line.out_bytes = FileBytes(r.detail);
      if (r.logo_notice) line.reason = "logo larger than the image: written without logo";
      if (r.ended_early) line.reason += std::string(line.reason.empty() ? "" : "; ") + "the source ended early";
      break;
    case FileOutcome::Kept:
      line.output = r.detail;
      line.status = "skipped";
      line.reason = "the output exists and was kept";
      break;
    default:
      line.status = "failed";
      line.reason = r.detail.empty() ? "not written" : r.detail;
      break;
  }
  return line;
}

ReportLine NotReachedLine(const std::string& file, const std::string& why) {
  ReportLine line;
  line.source = file;
  line.status = "skipped";
  line.reason = why.empty() ? "the batch ended" : "the batch ended: " + why;
  line.in_bytes = FileBytes(file);
  return line;
}

bool CliHost::GoOnAfterFailure() {
  ended_at_failure_ = !keep_going_ || Interrupted();
  return !ended_at_failure_;
}

}  // namespace ravlo::cli
