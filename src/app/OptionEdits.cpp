/*
 * Small factories that give the option dialogs' edits and radio buttons a uniform setup.
 */
#include "app/OptionEdits.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "app/UiKit.h"

namespace ravlo {

// The key filter runs before the length limit, so a refused key clears even a full edit.
QLineEdit* FilteredEdit(QWidget* parent, const char* name, const QRect& r, int max_length, KeyField field) {
  auto* e = Place<QLineEdit>(parent, name, r);
  e->setMaxLength(max_length);
  InstallKeyFilter(e, field);
  return e;
}

QRadioButton* GroupRadio(QWidget* parent, QButtonGroup* group, const char* name, const QRect& r, const QString& text) {
  auto* b = Place<QRadioButton>(parent, name, r, text);
  // The group makes the buttons exclusive but does not own them.
  group->addButton(b);
  return b;
}

QString OptionEditStyle() {
  return QStringLiteral("QLineEdit { border: 1px solid palette(highlight); padding: 0px 2px; background: palette(base); }");
}

}  // namespace ravlo
