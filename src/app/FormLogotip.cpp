#include "app/FormLogotip.h"

#include "app/ControlBinder.h"
#include "app/UiKit.h"

namespace ravlo {

TFormLogotip::TFormLogotip(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormLogotip"));
  // Until the dialog has its controls, its close box is the way out.
  SetUpFixedDialog(this, QStringLiteral("Логотип"), 264, 513, CaptionButtons::CloseOnly);
  setFont(ArialFont());
  new TControlBinder(this);
}

}  // namespace ravlo
