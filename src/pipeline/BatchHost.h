// BatchHost: all that the batch asks of its surroundings. The main window implements it over its
// controls, ravlo-batch over an Options value and its flags, tests over a scripted fake.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "pipeline/Options.h"

namespace ravlo {

// What became of one chosen file, as the batch tells its host.
enum class FileOutcome {
  Written,       // detail: the output path
  Kept,          // an existing output was not replaced; detail: its path
  Refused,       // the writer refused the image and the user was told why (detail); the batch goes on
  NotWritten,    // nothing was written and nothing failed (no output format page is active)
  LoadFailed,    // detail: the reader's reason
  ResizeFailed,  // detail: why
  LogoFailed,    // detail: why, when the logo step gave a reason
  Failed,        // a failure that no step handles escaped the file (detail: its text)
};

class BatchHost {
 public:
  virtual ~BatchHost() = default;

  // The dialogs' values, read afresh at each point where the batch reads a control.
  virtual const Options& GetOptions() = 0;
  // The chosen source files (full paths, in the chooser's order); read afresh each time.
  virtual std::vector<std::string> ChosenFiles() = 0;
  // The destination folder of every written file.
  virtual std::string DestinationFolder() = 0;

  // A plain message box (OK button, caption "Ravlo v6.0").
  virtual void ShowMessage(const std::string& text) = 0;
  // A Yes/No question with the question-mark icon; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // The overwrite question (FormWarning) for an existing output file: shows it modally and returns its
  // ReplaceAnswer. The window's "Больше не спрашивать до конца процесса" box lands in
  // GetOptions().RzCheckBoxWarning; the caller reads that box before asking.
  virtual bool AskReplace(const std::string& path) = 0;
  // The logo-larger-than-image notice (FormWarningLog), shown modally; its box lands in
  // GetOptions().RzCheckBoxWarningLog.
  virtual void ShowLogoSizeNotice() = 0;

  // The progress bar's percentage.
  virtual void SetProgress(int percent) = 0;
  // Lets the window process pending messages (repaint, the Stop button).
  virtual void ProcessMessages() = 0;

  // The logo offset sliders of the logo dialog: the placement step sets their maxima for each image
  // (a maximum of 0 or less becomes 1; a position above the maximum is lowered to it) and reads positions.
  virtual void SetLogoSliderMaxima(int max_x, int max_y) { (void)max_x; (void)max_y; }

  // A file of the chosen files (by its index) begins, and what became of it once its steps are done: before
  // the batch's question after a failed file, or, for a failure that escaped, after the file's closing
  // actions. Front ends that report each file listen here; the window does not.
  virtual void FileStarted(size_t index) { (void)index; }
  virtual void FileDone(size_t index, FileOutcome outcome, const std::string& detail) {
    (void)index, (void)outcome, (void)detail;
  }
  // After a failure escaped a file (and FileDone told it): true to go on with the next file, its running
  // number as if nothing had happened; false (the window) to let the failure end the batch.
  virtual bool GoOnAfterFailure() { return false; }
};

}  // namespace ravlo
