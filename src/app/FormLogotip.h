// The logo dialog and the logo preview window. For now the windows exist (created at start-up, opened by
// the main window) and the logo dialog keeps the logo's options as the settings give them; their controls
// come with the logo overlay.
#pragma once
#include <QDialog>
#include <QWidget>

#include "pipeline/Options.h"

namespace ravlo {

class TFormLogotip : public QDialog {
  Q_OBJECT
 public:
  explicit TFormLogotip(QWidget* parent = nullptr);

  void SetOptions(const Options& o);
  void StoreInto(Options& o) const;
  // The X (or Y) offset slider's new maximum for the image being stamped; a position above it is lowered.
  void SetLogoSliderMaximum(bool x, int maximum);

 private:
  Options logo_;  // the logo's fields of the options
};

class TFormPreview : public QWidget {
  Q_OBJECT
 public:
  explicit TFormPreview(QWidget* parent = nullptr);
};

}  // namespace ravlo
