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

TFormPreview::TFormPreview(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("FormPreview"));
  setWindowTitle(QStringLiteral("Предварительный просмотр (только для определения положения логотипа)"));
  // 418 x 395, wider where the title needs it: a window manager cuts a title longer than its bar.
  QFont title_font = QApplication::font();
  title_font.setBold(true);
  // Window managers draw titles in faces wider than the windows' own: a third more, and the bar's buttons.
  const int title_room = QFontMetrics(title_font).horizontalAdvance(windowTitle()) * 4 / 3 + 110;
  resize(std::max(418, title_room), 395);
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
