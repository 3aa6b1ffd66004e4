/*
 * Builds the output path of a source file and decides whether a file already there may be
 * overwritten. The page gives the extension, OutputFileName makes a bare name with it, OutputPath
 * joins that to the folder and MayWriteOutput checks the path. The running number is not stored
 * here: callers pass it in and keep what NextSeqNumber returns.
 */
#include "pipeline/OutputName.h"

#include <cstdint>
#include <filesystem>

#include "pipeline/OutputFormats.h"

namespace ravlo {

std::string OutputExtension(int format_page) {
  const OutputFormat* format = OutputFormatOfPage(format_page);
  return format ? format->extension : "";
}

std::string ReplaceExtension(const std::string& name, const std::string& ext) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of('/');
  // A dot in a folder name does not count: "a.b/c" becomes "a.b/c.jpg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ext;
  return name.substr(0, dot) + ext;
}

std::string OutputFileName(const Options& o, const std::string& source_file, int seq_number, const std::string& ext) {
  const size_t slash = source_file.find_last_of('/');
  const std::string source_name = slash == std::string::npos ? source_file : source_file.substr(slash + 1);
  const std::string n = std::to_string(seq_number);
  // The rules are tested in this order, so the first one set wins when several are.
  if (o.RzNoChName) return ReplaceExtension(source_name, ext);
  // The dialog's caption says "trumb"; the names get "_thumb".
  if (o.RzAddTrumb) return ReplaceExtension(source_name, "_thumb" + ext);
  if (o.RzChPorNumber || o.RzWithCifry || o.RzWithCifryCherez) return n + ext;
  if (o.RzAddWord) return ReplaceExtension(source_name, "_" + o.RzEditAddWord + ext);
  if (o.RzChWordAddNumber) return ReplaceExtension(o.RzEditAddWordAndCifru + "_" + n, ext);
  throw BatchError("no output name rule is chosen");
}

std::string OutputPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) throw BatchError("no destination folder is chosen");
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    std::string shown;
    // A zero character is spelled out as a backslash and 0, so the message is not cut short where
    // it is read as a C string.
    for (char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    BatchError e("the output name '" + shown + "' is not a plain file name in the destination folder " + folder +
                     "; the file is not written",
                 BatchFailure::NotAPlainName, folder);
    e.Text = shown;
    throw e;
  }
  return folder + "/" + name;
}

bool MayWriteOutput(BatchHost& host, const std::string& path) {
  const int rule = host.GetOptions().RzComboBoxExisting;
  if (rule == kExistingReplace || rule == kExistingRename) return true;
  std::error_code ec;
  // Any entry counts as existing, also a link that points nowhere.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return true;
  // Tested before the warning box, so a ticked box never overrides "keep".
  if (rule == kExistingKeep) return false;
  if (host.GetOptions().RzCheckBoxWarning) return true;
  return host.AskReplace(path);
}

int NextSeqNumber(const Options& o, int seq_number) {
  // Summed in 64 bits, since signed int overflow is undefined; 2147483647 plus 1 comes back as
  // -2147483648.
  long long next = seq_number;
  if (o.RzWithCifry || o.RzChPorNumber || o.RzChWordAddNumber || o.RzWithCifryCherez) ++next;
  // The step comes on top of the one added above: number 5 with step "2" gives 8.
  if (o.RzWithCifryCherez) next += StrToInt(o.RzEditCherez);
  // The field is a 32-bit integer that wraps as the original arithmetic does.
  return static_cast<int>(static_cast<uint32_t>(next));
}

}  // namespace ravlo
