#include "app/FormPreview.h"

namespace ravlo {

TFormPreview::TFormPreview(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("FormPreview"));
  setWindowTitle(QStringLiteral("Предварительный просмотр (только для определения положения логотипа)"));
  resize(418, 395);
  setMinimumSize(200, 200);
}

}  // namespace ravlo
