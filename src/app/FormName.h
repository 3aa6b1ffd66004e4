// The output name dialog: the rule for the names of the written files, with the numbers and words the rules
// need. It filters what is typed into its fields and does not close while the chosen rule's fields are empty.
#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace ravlo {

class TFormName : public QDialog {
  Q_OBJECT
 public:
  explicit TFormName(QWidget* parent = nullptr);

  // Closes the dialog unless a field of the chosen rule is empty (then tells the user and stays open).
  void RzCloseClick();

 public slots:
  void reject() override;

 private:
  QRadioButton* RzNoChName;
  QRadioButton* RzAddTrumb;
  QRadioButton* RzChPorNumber;
  QRadioButton* RzWithCifry;
  QRadioButton* RzWithCifryCherez;
  QRadioButton* RzAddWord;
  QRadioButton* RzChWordAddNumber;
  QLineEdit* RzEditStartCifry;
  QLineEdit* RzEditStartCyfryCherez;
  QLineEdit* RzEditCherez;
  QLineEdit* RzEditAddWord;
  QLineEdit* RzEditAddWordAndCifru;
  QComboBox* RzComboBoxExisting;
};

}  // namespace ravlo
