// The logo dialog. For now the window exists (created at start-up, opened by the main window) and keeps the
// logo's options as the settings give them (its binder holds them); its controls come with the logo overlay.
#pragma once
#include <QDialog>

namespace ravlo {

class TFormLogotip : public QDialog {
  Q_OBJECT
 public:
  explicit TFormLogotip(QWidget* parent = nullptr);
};

}  // namespace ravlo
