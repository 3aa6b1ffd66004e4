// The command line of ravlo-batch convert: its flags, the one table of friendly flags (the logo's among
// them) as settings of the dialogs' controls, the checks before a batch and the help text.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/CliHost.h"
#include "pipeline/Options.h"

namespace ravlo::cli {

struct ConvertRequest {
  enum class Action { Convert, Help, Controls } action = Action::Convert;
  std::optional<std::string> settings_file;
  std::vector<std::pair<std::string, std::string>> changes;  // --set and friendly flags with their values, in order
  std::vector<std::string> files;
  std::string out;
  Overwrite overwrite = Overwrite::No;
  bool keep_going = true;
  int jobs = 0;  // 0: as many as the processors this program may use
  std::optional<std::string> files_from;  // a list of files, one a line ("-": standard input)
  bool null_separated = false;            // the list's names end with a zero byte instead
  bool recursive = false;                 // folders stand for every picture below them, their tree kept
  int shard = 0, shards = 0;              // --shard K/N: the files at places K-1, K-1+N, ... of the list
  std::string report;                     // --report FILE.jsonl
};

// The list of a --files-from file (or standard input for "-"): one name a line (a carriage return before the
// new line is dropped) or, with `null_separated`, each ended by a zero byte; empty names are skipped. Nothing
// and an error text when it cannot be read.
std::optional<std::string> ReadFileList(const std::string& from, bool null_separated, std::vector<std::string>& files);

// The places of the K-th of N shards in a list of `count` files: every N-th from K-1 on.
std::vector<size_t> ShardPlaces(size_t count, int k, int n);

// The request of the arguments, or the text of a usage error.
std::variant<ConvertRequest, std::string> ParseConvertArgs(const std::vector<std::string>& args);

// Applies one change ("--set" with NAME=VALUE, or a friendly flag with its value) through the control table's
// SetControl. Returns the error text, or nothing.
std::optional<std::string> ApplyChange(Options& o, const std::string& flag, const std::string& value);

// What the dialogs' close checks and the batch's number fields need, checked before any file is touched.
std::optional<std::string> CheckOptions(const Options& o);

// --controls: every control name with its dialog, kind, range and default.
void ListControls();

std::string HelpText();

// The logo's friendly flags, which the logo command takes too, and their part of the help.
bool IsLogoFlag(const std::string& flag);
std::string LogoFlagsHelp();

}  // namespace ravlo::cli
