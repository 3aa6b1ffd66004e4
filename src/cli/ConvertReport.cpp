#include "cli/ConvertReport.h"

#include <cstdio>

namespace ravlo::cli {

namespace {

// Why a file that was reached was not written.
std::string FailureText(const std::string& file, const FileReport& r) {
  switch (r.outcome) {
    case FileOutcome::LoadFailed: return "cannot load " + file + ": " + r.detail;
    case FileOutcome::ResizeFailed: return "cannot resize " + file + ": " + r.detail;
    case FileOutcome::LogoFailed: return r.detail.empty() ? "the logo cannot be stamped" : r.detail;
    case FileOutcome::NotWritten: return "not written";
    default: return r.detail;
  }
}

}  // namespace

int PrintReport(const std::vector<std::string>& files, const std::vector<FileReport>& reports, Overwrite overwrite,
                const std::string& ended_because) {
  int written = 0, skipped = 0, failed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const FileReport& r = reports[i];
    const char* file = files[i].c_str();
    if (!r.done) {
      ++skipped;
      std::printf("skipped  %s: not converted, the batch ended%s\n", file,
                  Interrupted() ? " (interrupted)" : ended_because.empty() ? "" : (": " + ended_because).c_str());
    } else if (r.outcome == FileOutcome::Written) {
      ++written;
      std::printf("written  %s -> %s%s\n", file, r.detail.c_str(),
                  r.logo_notice ? " (the logo is larger than the image)" : "");
    } else if (r.outcome == FileOutcome::Kept) {
      ++skipped;
      std::printf("skipped  %s: %s exists and was kept%s\n", file, r.detail.c_str(),
                  overwrite == Overwrite::No ? " (--overwrite yes replaces it)" : "");
    } else {
      ++failed;
      std::printf("failed   %s: %s\n", file, FailureText(files[i], r).c_str());
    }
  }
  std::printf("%d written, %d skipped, %d failed\n", written, skipped, failed);
  return written == static_cast<int>(files.size()) ? 0 : 1;
}

}  // namespace ravlo::cli
