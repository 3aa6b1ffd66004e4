// A host that nobody watches: fixed options and files, no destination, every question answered "no",
// messages and notices dropped. For tools that run single steps of a batch (inspect, benchmarks, fuzzing).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "pipeline/BatchHost.h"

namespace ravlo {

class QuietHost : public BatchHost {
 public:
  explicit QuietHost(Options options = {}, std::vector<std::string> files = {})
      : options_(std::move(options)), files_(std::move(files)) {}
  const Options& GetOptions() override { return options_; }
  std::vector<std::string> ChosenFiles() override { return files_; }
  std::string DestinationFolder() override { return ""; }
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
  bool AskReplace(const std::string&) override { return false; }
  void ShowLogoSizeNotice() override {}
  void SetProgress(int) override {}
  void ProcessMessages() override {}

 protected:
  Options options_;
  std::vector<std::string> files_;
};

}  // namespace ravlo
