// The machine-readable report of ravlo-batch convert: one JSON object a line, appended as each file ends,
// each line with one write, so that a run killed at any moment leaves whole lines behind.
#pragma once
#include <cstdint>
#include <string>

namespace ravlo::cli {

struct ReportLine {
  std::string source;
  std::string output;  // "" when nothing was written
  std::string status;  // written, renamed, skipped or failed
  std::string reason;  // why not written ("" when written), or what the written file's line adds
  int in_width = 0, in_height = 0, out_width = 0, out_height = 0;
  int64_t in_bytes = -1, out_bytes = -1;  // -1: unknown
  int64_t milliseconds = 0;
};

// The JSON text of a string: quotes, backslashes and control characters escaped, bytes that are not UTF-8
// as \u00XX (their Latin-1 reading), so the line is valid JSON whatever the name holds.
std::string JsonString(const std::string& text);

// The line of one file, with its new line.
std::string JsonLine(const ReportLine& line);

class JsonReport {
 public:
  // Opens path for appending (created when missing; a resumed run adds its lines to the earlier ones).
  // Throws std::runtime_error when it cannot.
  explicit JsonReport(const std::string& path);
  ~JsonReport();
  JsonReport(const JsonReport&) = delete;
  JsonReport& operator=(const JsonReport&) = delete;
  void Add(const ReportLine& line);

 private:
  int fd_ = -1;
  std::string path_;
};

// The size of a file in bytes, or -1.
int64_t FileBytes(const std::string& path);

}  // namespace ravlo::cli
