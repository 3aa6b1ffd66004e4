// The logo preview window: the first chosen picture with the logo as the settings make it, shown centred at
// its own size (cropped when larger), for finding the logo's position. It stays usable beside the modal
// logo dialog.
#pragma once
#include <QWidget>

class QFrame;
class QLabel;

namespace ravlo {

class TFormPreview : public QWidget {
  Q_OBJECT
 public:
  explicit TFormPreview(QWidget* parent = nullptr);

  QFrame* RzPanel1;  // fills the window, a flat one-pixel frame
  QLabel* Image1;    // fills the panel

 signals:
  void Closed();
  // The panel changed its size while the window shows.
  void Resized();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace ravlo
