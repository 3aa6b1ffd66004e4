// BatchHost: all that the batch asks of its surroundings. The main window implements it over its
// controls, ravlo-batch over an Options value and its flags, tests over a scripted fake.
#pragma once
#include <string>
#include <vector>

#include "pipeline/Options.h"

namespace ravlo {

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
};

}  // namespace ravlo
