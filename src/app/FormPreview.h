// The logo preview window: the picture with the logo in place, for finding the logo's position. For now
// the window exists (created at start-up); its picture comes with the logo overlay.
#pragma once
#include <QWidget>

namespace ravlo {

class TFormPreview : public QWidget {
  Q_OBJECT
 public:
  explicit TFormPreview(QWidget* parent = nullptr);

 signals:
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace ravlo
