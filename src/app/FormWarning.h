// The two notices of a batch: the question before an existing output file is replaced, and the notice that
// a logo is larger than the image. Each has a box that silences it until the end of the current batch.
#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace ravlo {

class TFormWarning : public QDialog {
  Q_OBJECT
 public:
  explicit TFormWarning(QWidget* parent = nullptr);

  void RzBitBtnYesClick();
  void RzBitBtnNoClick();
  // The file the question is about, named on the first line (shortened in the middle when long).
  void SetFile(const QString& path);

  // The answer to the last question: true after "Да", false after "Нет"; unchanged when the window is
  // closed in any other way.
  bool ReplaceAnswer = false;

  QCheckBox* RzCheckBoxWarning;

 private:
  QLabel* Label1;
  QLabel* LabelFile;
  QPushButton* RzBitBtnYes;
  QPushButton* RzBitBtnNo;
};

class TFormWarningLog : public QDialog {
  Q_OBJECT
 public:
  explicit TFormWarningLog(QWidget* parent = nullptr);

  void RzCloseClick();

  QCheckBox* RzCheckBoxWarningLog;

 private:
  QLabel* Label1;
  QPushButton* RzClose;
};

}  // namespace ravlo
