// A scripted BatchHost for tests: options and files set by the test, answers queued in advance, and a
// record of every message, question and progress value.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "pipeline/BatchHost.h"

namespace ravlo::test {

class FakeHost : public BatchHost {
 public:
  Options options;
  std::vector<std::string> files;
  std::string destination;
  std::deque<bool> yes_no_answers;   // answers to AskYesNo, in order (missing: No)
  std::deque<bool> replace_answers;  // answers to AskReplace (missing: No)
  std::vector<std::string> messages, questions, replace_questions;
  std::vector<int> progress;
  int logo_notices = 0;
  std::function<void()> on_process_messages;  // e.g. press Stop during a file
  struct Done { size_t index; FileOutcome outcome; std::string detail; };
  std::vector<size_t> started;
  std::vector<Done> done;
  bool go_on_after_failure = false;

  const Options& GetOptions() override { return options; }
  std::vector<std::string> ChosenFiles() override { return files; }
  std::string DestinationFolder() override { return destination; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    if (yes_no_answers.empty()) return false;
    bool a = yes_no_answers.front();
    yes_no_answers.pop_front();
    return a;
  }
  bool AskReplace(const std::string& path) override {
    replace_questions.push_back(path);
    if (replace_answers.empty()) return false;
    bool a = replace_answers.front();
    replace_answers.pop_front();
    return a;
  }
  void ShowLogoSizeNotice() override { ++logo_notices; }
  void SetProgress(int percent) override { progress.push_back(percent); }
  void ProcessMessages() override {
    if (on_process_messages) on_process_messages();
  }
  void FileStarted(size_t index) override { started.push_back(index); }
  void FileDone(size_t index, FileOutcome outcome, const std::string& detail) override {
    done.push_back({index, outcome, detail});
  }
  bool GoOnAfterFailure() override { return go_on_after_failure; }
};

}  // namespace ravlo::test
