#include "app/FormPreview.h"

#include <QCloseEvent>

namespace ravlo {

TFormPreview::TFormPreview(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("FormPreview"));
  setWindowTitle(QStringLiteral("Предварительный просмотр (только для определения положения логотипа)"));
  resize(418, 395);
  setMinimumSize(200, 200);
}

// Closing the window unticks "Предпросмотр" in the logo dialog.
void TFormPreview::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit Closed();
}

}  // namespace ravlo
