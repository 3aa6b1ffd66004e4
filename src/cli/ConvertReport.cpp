/*
 * Turns the outcome of each file of a batch into one printed line, counts the lines as written,
 * skipped or failed, and derives the exit status from the counts. PrintReport walks files and
 * reports side by side by index, so there must be a report for every file. Names and details pass
 * through Printable on their way to the output; FailureText and WrittenNotes supply the parts of a
 * line that depend on the outcome.
 */
#include "cli/ConvertReport.h"

#include <cstdio>

#include "cli/Printable.h"

namespace ravlo::cli {

namespace {

// Why a file that was reached was not written (names as printed).
std::string FailureText(const std::string& file, const FileReport& r) {
  // The caller hands over a file name that has already been through Printable, while the detail is
  // still raw, so only the detail is converted here.
  switch (r.outcome) {
    case FileOutcome::LoadFailed: return "cannot load " + file + ": " + Printable(r.detail);
    case FileOutcome::ResizeFailed: return "cannot resize " + file + ": " + Printable(r.detail);
    case FileOutcome::LogoFailed: return r.detail.empty() ? "the logo cannot be stamped" : Printable(r.detail);
    case FileOutcome::NotWritten: return "not written";
    default: return Printable(r.detail);
  }
}

// What the line of a written file adds: the logo left out, the source that ended early.
std::string WrittenNotes(const FileReport& r) {
  std::string notes;
  if (r.logo_notice) notes += " (logo larger than the image: written without logo)";
  if (!r.logo_note.empty()) notes += " (" + Printable(r.logo_note) + ")";
  if (r.ended_early) notes += " (the source ended early: written from the rows that were decoded)";
  return notes;
}

}  // namespace

int PrintReport(const std::vector<std::string>& files, const std::vector<FileReport>& reports, Overwrite overwrite,
                const std::string& ended_because) {
  int written = 0, skipped = 0, failed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const FileReport& r = reports[i];
    const std::string shown = Printable(files[i]);
    const char* file = shown.c_str();
    // Tested before the outcome, so the outcome of a file that was never reached is not read. An
    // interruption takes precedence over ended_because.
    if (!r.done) {
      ++skipped;
      std::printf("skipped  %s: not converted, the batch ended%s\n", file,
                  Interrupted()            ? " (interrupted)"
                  : ended_because.empty() ? ""
                                          : (": " + Printable(ended_because)).c_str());
    } else if (r.outcome == FileOutcome::Written) {
      ++written;
      std::printf("written  %s -> %s%s\n", file, Printable(r.detail).c_str(), WrittenNotes(r).c_str());
    } else if (r.outcome == FileOutcome::Kept) {
      ++skipped;
      std::printf("skipped  %s: %s exists and was kept%s\n", file, Printable(r.detail).c_str(),
                  overwrite == Overwrite::No ? " (--overwrite yes replaces it)" : "");
    } else {
      ++failed;
      std::printf("failed   %s: %s\n", file, FailureText(shown, r).c_str());
    }
  }
  std::printf("%d written, %d skipped, %d failed\n", written, skipped, failed);
  // Skipped files count against success too: of three files with two written and one kept, the
  // status is 1. An empty list gives 0.
  return written == static_cast<int>(files.size()) ? 0 : 1;
}

}  // namespace ravlo::cli
