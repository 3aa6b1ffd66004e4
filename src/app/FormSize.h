// The image size dialog: the rule for the new size of every image and its numbers. It filters what is typed
// into its fields and does not close while the chosen rule's fields are empty or zero.
#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace ravlo {

class TFormSize : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSize(QWidget* parent = nullptr);

  // Closes the dialog unless a field of the chosen rule is empty or zero (then tells the user, stays open).
  void RzCloseClick();

 public slots:
  void reject() override;

 private:
  QRadioButton* RzNoChSize;
  QRadioButton* RzChSizePix;
  QRadioButton* RzChSizeProc;
  QRadioButton* RzChSizeSm;
  QRadioButton* RzChSizeMm;
  QRadioButton* RzChSizePol;
  QLineEdit* RzEditPix;
  QLineEdit* RzEditProc;
  QLineEdit* RzEditSm;
  QLineEdit* RzEditMm;
  QLineEdit* RzEditWith;
  QLineEdit* RzEditHight;
  QCheckBox* RzCheckBoxNoEnlarge;
  QCheckBox* RzCheckBoxFast;
  QCheckBox* RzCheckBoxExif;
};

}  // namespace ravlo
