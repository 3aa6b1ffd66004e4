#include "app/FormPreview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <algorithm>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace ravlo {

// A dialog-kind window: the window system then knows it as the logo dialog's own (X11's WM_TRANSIENT_FOR),
// and the window manager keeps it above that dialog and the main window; still resizable, with a maximise box.
TFormPreview::TFormPreview(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FormPreview"));
  setWindowTitle(QStringLiteral("Предварительный просмотр (только для определения положения логотипа)"));
  resize(418, 395);
  setMinimumSize(200, 200);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  RzPanel1 = new QFrame(this);
  RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
  RzPanel1->setFrameStyle(QFrame::Box | QFrame::Plain);
  RzPanel1->setLineWidth(1);
  outer->addWidget(RzPanel1);
  // The frame is the panel's only border: the image control fills what is inside it.
  auto* inner = new QVBoxLayout(RzPanel1);
  inner->setContentsMargins(0, 0, 0, 0);
  Image1 = new QLabel(RzPanel1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAlignment(Qt::AlignCenter);  // centred at its own size, cropped when larger
  Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  inner->addWidget(Image1);
  // At the left edge of the work area, centred vertically.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect area = s->availableGeometry();
    move(area.left(), area.top() + (area.height() - height()) / 2);
  }
}

void TFormPreview::WidenForTitle(const QWidget* beside) {
  if (widened_) return;
  widened_ = true;
  // Window managers draw titles in faces wider than the windows' own: a third more, and the bar's buttons.
  QFont title_font = QApplication::font();
  title_font.setBold(true);
  int wanted = QFontMetrics(title_font).horizontalAdvance(windowTitle()) * 4 / 3 + 110;
  if (beside && beside->isVisible()) wanted = std::min(wanted, beside->frameGeometry().left() - x() - 8);
  if (wanted > width()) resize(wanted, height());
}

// Closing the window unticks "Предпросмотр" in the logo dialog.
void TFormPreview::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit Closed();
}

void TFormPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isVisible()) emit Resized();
}

}  // namespace ravlo
