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

  // Before the first showing: wider than 418 where the title needs it (a window manager cuts a longer title),
  // but no further than the left edge of the window beside it (the logo dialog), which it would cover.
  void WidenForTitle(const QWidget* beside);

  QFrame* RzPanel1;  // fills the window, a flat one-pixel frame
  QLabel* Image1;    // fills the panel

 signals:
  void Closed();
  // The panel changed its size while the window shows.
  void Resized();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool widened_ = false;
};

}  // namespace ravlo
