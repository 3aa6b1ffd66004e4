/*
 * Turns the figures of one converted file into a line of JSON and appends it to a report that
 * stays open as long as its JsonReport object. Add lets JsonLine build the whole text in memory,
 * with JsonString quoting the text fields, and then writes it to the descriptor the constructor
 * opened. FileBytes gives -1 for a size it cannot tell, which JsonLine prints as null.
 */
#include "cli/JsonReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/Printable.h"

namespace ravlo::cli {

namespace {

void Escape(std::string& out, unsigned code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04X", code);
  out += buf;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    uint32_t code = 0;
    const size_t n = c < 0x80 ? 1 : Utf8Length(text, i, code);
    if (n == 0) {
      Escape(out, c);
      ++i;
    } else if (n > 1) {
      out.append(text, i, n);
      i += n;
    } else {
      if (c == '"') out += "\\\"";
      else if (c == '\\') out += "\\\\";
      else if (c == '\n') out += "\\n";
      else if (c == '\t') out += "\\t";
      else if (c == '\r') out += "\\r";
      else if (c < 0x20 || c == 0x7F) Escape(out, c);
      else out += static_cast<char>(c);
      ++i;
    }
  }
  return out + "\"";
}

std::string JsonLine(const ReportLine& l) {
  auto num = [](int64_t v) { return std::to_string(v); };
  auto bytes = [](int64_t v) { return v < 0 ? std::string("null") : std::to_string(v); };
  return "{\"source\":" + JsonString(l.source) + ",\"output\":" + (l.output.empty() ? "null" : JsonString(l.output)) +
         ",\"status\":" + JsonString(l.status) + ",\"reason\":" + JsonString(l.reason) + ",\"input\":{\"width\":" +
         num(l.in_width) + ",\"height\":" + num(l.in_height) + ",\"bytes\":" + bytes(l.in_bytes) +
         "},\"output_size\":{\"width\":" + num(l.out_width) + ",\"height\":" + num(l.out_height) +
         ",\"bytes\":" + bytes(l.out_bytes) + "},\"milliseconds\":" + num(l.milliseconds) + "}\n";
}

JsonReport::JsonReport(const std::string& path) : path_(path) {
  // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of hanging the run.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
  struct stat st;
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd_);
    // Reset after the close so that the check below throws; errno is set last because close may
    // change it.
    fd_ = -1;
    errno = EINVAL;
  }
  if (fd_ < 0) throw std::runtime_error("cannot open the report " + path + ": " + std::strerror(errno));
}

JsonReport::~JsonReport() {
  if (fd_ >= 0) ::close(fd_);
}

void JsonReport::Add(const ReportLine& line) {
  // One write per line: with O_APPEND the line lands whole at the end, even beside other writers.
  const std::string text = JsonLine(line);
  size_t done = 0;
  // A short write continues where it stopped: 80 of 120 bytes written leaves 40 to send from
  // offset 80. An error other than EINTR drops the rest of the line with a message, and the caller
  // carries on.
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fprintf(stderr, "ravlo-batch: cannot write the report %s: %s\n", path_.c_str(), std::strerror(errno));
      return;
    }
    done += static_cast<size_t>(n);
  }
}

int64_t FileBytes(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

}  // namespace ravlo::cli
