/*
 * Builds a fixed-size dialog where one radio button picks how the new image size is given and
 * filtered edits take the numbers. Three check boxes outside the radio group can be combined with
 * any of the rules. Typing is limited per key and by length in the edits; zero or missing values
 * are caught only on closing, by comparing text. The button and reject() share RzCloseClick, so
 * the dialog has a single check on its way out.
 */
#include "app/FormSize.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <initializer_list>

#include "app/ControlBinder.h"
#include "app/OptionEdits.h"
#include "app/Prompts.h"
#include "app/UiKit.h"

namespace ravlo {

namespace {

// Whole-text comparison: "0.0" or "2.5" passes here; the size step refuses it later.
bool OneOf(const QString& text, std::initializer_list<const char*> refused) {
  // The text must match an entry in full: "00" is refused by an entry "00", while "007" matches
  // none of the zero entries and passes.
  for (const char* r : refused)
    if (text == QLatin1String(r)) return true;
  return false;
}

}  // namespace

TFormSize::TFormSize(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormSize"));
  SetUpFixedDialog(this, QStringLiteral("Размер изображения"), 318, 253, CaptionButtons::None);
  setFont(ArialFont());
  setStyleSheet(OptionEditStyle());

  // Only the radio buttons join this group; the check boxes further down stay independent of it.
  auto* g = new QButtonGroup(this);
  RzNoChSize = GroupRadio(this, g, "RzNoChSize", QRect(10, 8, 300, 18),
                          QStringLiteral("Без изменения размера (только преобразование)"));
  RzChSizePix = GroupRadio(this, g, "RzChSizePix", QRect(10, 32, 266, 18),
                           QStringLiteral("Сохранять пропорции (размер в пикселях)"));
  // The maximum length, here 4, is tied to the zero strings listed in RzCloseClick, which run up
  // to "0000". An edit allowed to grow longer needs longer zero strings there too, or "00000"
  // would pass.
  RzEditPix = FilteredEdit(this, "RzEditPix", QRect(276, 31, 36, 20), 4, KeyField::Size);
  RzChSizeProc = GroupRadio(this, g, "RzChSizeProc", QRect(10, 56, 266, 18),
                            QStringLiteral("Сохранять пропорции (размер в процентах)"));
  RzEditProc = FilteredEdit(this, "RzEditProc", QRect(276, 55, 36, 20), 3, KeyField::Size);
  RzChSizeSm = GroupRadio(this, g, "RzChSizeSm", QRect(10, 80, 266, 18),
                          QStringLiteral("Сохранять пропорции (размер в сантиметрах)"));
  // Three characters leave room for a fraction such as "2.5", as the Size filter accepts the
  // point.
  RzEditSm = FilteredEdit(this, "RzEditSm", QRect(276, 79, 36, 20), 3, KeyField::Size);
  RzChSizeMm = GroupRadio(this, g, "RzChSizeMm", QRect(10, 104, 266, 18),
                          QStringLiteral("Сохранять пропорции (размер в миллиметрах)"));
  RzEditMm = FilteredEdit(this, "RzEditMm", QRect(276, 103, 36, 20), 4, KeyField::Size);
  RzChSizePol = GroupRadio(this, g, "RzChSizePol", QRect(10, 128, 124, 18), QStringLiteral("Пользовательский"));
  Place<QLabel>(this, nullptr, QRect(136, 130, 170, 14), QStringLiteral("(размер в пикселях)"));
  Place<QLabel>(this, nullptr, QRect(28, 153, 50, 14), QStringLiteral("Ширина"));
  // This edit and RzEditHight belong to one rule, RzChSizePol, and both must be filled in before
  // it lets the dialog close.
  RzEditWith = FilteredEdit(this, "RzEditWith", QRect(78, 150, 46, 20), 4, KeyField::Size);
  Place<QLabel>(this, nullptr, QRect(150, 153, 50, 14), QStringLiteral("Высота"));
  RzEditHight = FilteredEdit(this, "RzEditHight", QRect(200, 150, 46, 20), 4, KeyField::Size);

  // Below the size rules, for every rule: a picture already inside the size keeps it.
  RzCheckBoxNoEnlarge = Place<QCheckBox>(this, "RzCheckBoxNoEnlarge", QRect(10, 177, 140, 18),
                                         QStringLiteral("Не увеличивать"));
  // A picture stored turned or mirrored is loaded upright, before the size rule.
  RzCheckBoxExif = Place<QCheckBox>(this, "RzCheckBoxExif", QRect(160, 177, 150, 18),
                                    QStringLiteral("Поворачивать по EXIF"));
  RzCheckBoxFast = Place<QCheckBox>(this, "RzCheckBoxFast", QRect(10, 201, 300, 18),
                                    QStringLiteral("Быстрое уменьшение (приблизительно)"));
  auto* close = Place<QPushButton>(this, "RzClose", QRect(119, 225, 80, 24), QStringLiteral("Закрыть"));
  connect(close, &QPushButton::clicked, this, &TFormSize::RzCloseClick);

  new TControlBinder(this);
}

// Only the edits of the checked rule are tested, and RzNoChSize has none, so it closes at once.
// With RzChSizePol checked, a width of "800" and a height of "00", the height matches the list,
// the message is shown and the dialog stays open. Numbers are never parsed here. The lists for
// RzEditProc and RzEditSm end at "000" because those edits hold three characters.
void TFormSize::RzCloseClick() {
  const bool bad = (RzChSizePix->isChecked() && OneOf(RzEditPix->text(), {"", "0", "00", "000", "0000"})) ||
                   (RzChSizePol->isChecked() && (OneOf(RzEditHight->text(), {"", "0", "00", "000", "0000"}) ||
                                                 OneOf(RzEditWith->text(), {"", "0", "00", "000", "0000"}))) ||
                   (RzChSizeProc->isChecked() && OneOf(RzEditProc->text(), {"0", "00", "000", ""})) ||
                   (RzChSizeSm->isChecked() && OneOf(RzEditSm->text(), {"0", "00", "000", ""})) ||
                   (RzChSizeMm->isChecked() && OneOf(RzEditMm->text(), {"0", "00", "000", "0000", ""}));
  if (bad) {
    Prompts().Message(this, QStringLiteral("Это поле не должно быть пустым или равно нулю!"));
    return;
  }
  // The base class's accept() is used since reject() is overridden to call this method and would
  // recurse.
  QDialog::accept();
}

// Escape and the window's close event reach a QDialog through reject(), so they cannot skip the
// check.
void TFormSize::reject() { RzCloseClick(); }

}  // namespace ravlo
