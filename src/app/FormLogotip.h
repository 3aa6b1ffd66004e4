// The logo dialog. For now the window exists (created at start-up, opened by the main window) and keeps the
// logo's options as the settings give them; its controls come with the logo overlay.
#pragma once
#include <QDialog>

#include "pipeline/Options.h"

namespace ravlo {

class TFormLogotip : public QDialog {
  Q_OBJECT
 public:
  explicit TFormLogotip(QWidget* parent = nullptr);

  void SetOptions(const Options& o);
  void StoreInto(Options& o) const;

 private:
  Options logo_;  // the logo's fields of the options
};

}  // namespace ravlo
