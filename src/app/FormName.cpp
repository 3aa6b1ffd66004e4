/*
 * Builds a fixed-size dialog in which one radio button picks a naming rule and the edits beside it
 * hold that rule's number or word. The constructor places the controls at fixed pixel positions
 * and then hands the finished dialog to a TControlBinder. The edits come from FilteredEdit, so
 * keys are judged while they are typed, while missing text is judged only on closing. The close
 * button and reject() both lead to RzCloseClick, which alone decides whether the dialog may close.
 */
#include "app/FormName.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/ControlBinder.h"
#include "app/OptionEdits.h"
#include "app/Prompts.h"
#include "app/UiKit.h"

namespace ravlo {

TFormName::TFormName(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormName"));
  SetUpFixedDialog(this, QStringLiteral("Имя файла при выводе"), 295, 272, CaptionButtons::None);
  setFont(ArialFont());
  setStyleSheet(OptionEditStyle());

  // Makes the radio buttons exclude one another, so RzCloseClick finds at most one rule checked.
  auto* g = new QButtonGroup(this);
  RzNoChName = GroupRadio(this, g, "RzNoChName", QRect(10, 8, 280, 18),
                          QStringLiteral("Не изменять имена файлов при сохранении"));
  RzAddTrumb = GroupRadio(this, g, "RzAddTrumb", QRect(10, 30, 280, 18), QStringLiteral("Добавлять к имени слово trumb"));
  RzChPorNumber = GroupRadio(this, g, "RzChPorNumber", QRect(10, 52, 280, 18),
                             QStringLiteral("Заменять имена файлов порядковым номером"));
  RzWithCifry = GroupRadio(this, g, "RzWithCifry", QRect(10, 75, 200, 18), QStringLiteral("Заменять имена файлов с цифры"));
  RzEditStartCifry = FilteredEdit(this, "RzEditStartCifry", QRect(212, 74, 74, 20), 15, KeyField::StartNumber);

  RzWithCifryCherez = GroupRadio(this, g, "RzWithCifryCherez", QRect(10, 101, 122, 18), QStringLiteral("Заменять с цифры"));
  RzEditStartCyfryCherez = FilteredEdit(this, "RzEditStartCyfryCherez", QRect(132, 100, 52, 20), 15, KeyField::StartNumber);
  Place<QLabel>(this, nullptr, QRect(186, 103, 29, 14), QStringLiteral("через"));
  // At most two characters, so the largest step that can be typed is 99.
  RzEditCherez = FilteredEdit(this, "RzEditCherez", QRect(216, 100, 24, 20), 2, KeyField::Step);
  Place<QLabel>(this, nullptr, QRect(243, 103, 46, 14), QStringLiteral("знак(ов)"));

  RzAddWord = GroupRadio(this, g, "RzAddWord", QRect(10, 127, 280, 18), QStringLiteral("Добавлять к имени слово"));
  RzEditAddWord = FilteredEdit(this, "RzEditAddWord", QRect(28, 147, 258, 20), 250, KeyField::Word);

  RzChWordAddNumber = GroupRadio(this, g, "RzChWordAddNumber", QRect(10, 173, 280, 18),
                                 QStringLiteral("Заменять имена словом"));
  RzEditAddWordAndCifru = FilteredEdit(this, "RzEditAddWordAndCifru", QRect(28, 194, 140, 20), 250, KeyField::Word);
  Place<QLabel>(this, nullptr, QRect(174, 191, 118, 28), QStringLiteral("и добавлять к нему\nпорядковый номер"));

  // What an existing output file gets; "спрашивать" is the overwrite question.
  Place<QLabel>(this, nullptr, QRect(10, 223, 128, 14), QStringLiteral("При совпадении имён:"));
  // Independent of the rule chosen above, and not part of the check made on closing.
  RzComboBoxExisting = Place<QComboBox>(this, "RzComboBoxExisting", QRect(140, 220, 146, 20));
  RzComboBoxExisting->addItems({QStringLiteral("спрашивать"), QStringLiteral("заменять"), QStringLiteral("пропускать"),
                                QStringLiteral("переименовывать")});
  auto* close = Place<QPushButton>(this, "RzClose", QRect(107, 245, 80, 24), QStringLiteral("Закрыть"));
  connect(close, &QPushButton::clicked, this, &TFormName::RzCloseClick);

  new TControlBinder(this);
}

// Joins one term per rule that has edits, each guarded by its radio button, so an empty edit of an
// unchosen rule does not hold the dialog open. With RzWithCifryCherez checked, "5" as the start
// and no step, the last term is true and the dialog stays. Rules without edits pass at once.
void TFormName::RzCloseClick() {
  const bool empty_field = (RzWithCifry->isChecked() && RzEditStartCifry->text().isEmpty()) ||
                           (RzAddWord->isChecked() && RzEditAddWord->text().isEmpty()) ||
                           (RzChWordAddNumber->isChecked() && RzEditAddWordAndCifru->text().isEmpty()) ||
                           (RzWithCifryCherez->isChecked() &&
                            (RzEditStartCyfryCherez->text().isEmpty() || RzEditCherez->text().isEmpty()));
  if (empty_field) {
    Prompts().Message(this, QStringLiteral("Поле не должно быть пустым!"));
    return;
  }
  // Not reject(): the override below would come straight back into this method.
  QDialog::accept();
}

// QDialog routes Escape and the window's close event here, so those ways out meet the same check
// as the button.
void TFormName::reject() { RzCloseClick(); }

}  // namespace ravlo
