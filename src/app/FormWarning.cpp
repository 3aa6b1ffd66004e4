/*
 * Builds two small fixed-size notices that share their text layout and the wording of their check
 * box. The first asks a yes or no question about a file: SetFile names the file, a button stores
 * the answer in ReplaceAnswer and closes, and the caller reads the field afterwards. The second
 * only informs and has a single button. Neither acts on its check box here; both expose it as a
 * public member.
 */
#include "app/FormWarning.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "app/AppInfo.h"
#include "app/ControlBinder.h"
#include "app/UiKit.h"

namespace ravlo {

namespace {

// UTF-8 bytes, so both users convert it with QString::fromUtf8.
const char* const kDontAskAgain = "Больше не спрашивать до конца процесса";

// Takes the parent's width once, when called, so the dialog needs its final size first; both
// constructors call SetUpFixedDialog before this.
QLabel* NoticeText(QWidget* parent, const QString& text) {
  auto* l = Place<QLabel>(parent, "Label1", QRect(0, 4, parent->width(), 72), text);
  l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  l->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 13));
  return l;
}

}  // namespace

TFormWarning::TFormWarning(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormWarning"));
  SetUpFixedDialog(this, QString::fromUtf8(kAppTitle), 254, 160, CaptionButtons::None);
  setFont(SansSerifFont());
  Label1 = NoticeText(this, QStringLiteral("\nФайл с таким именем существует!\n\nЗаменить?"));
  // On the notice's empty first line.
  LabelFile = Place<QLabel>(this, "LabelFile", QRect(6, 6, 242, 16));
  LabelFile->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  RzCheckBoxWarning = Place<QCheckBox>(this, "RzCheckBoxWarning", QRect(4, 88, 248, 19), QString::fromUtf8(kDontAskAgain));
  RzBitBtnYes = Place<QPushButton>(this, "RzBitBtnYes", QRect(40, 122, 75, 25), QStringLiteral("Да"));
  RzBitBtnNo = Place<QPushButton>(this, "RzBitBtnNo", QRect(139, 122, 75, 25), QStringLiteral("Нет"));
  connect(RzBitBtnYes, &QPushButton::clicked, this, &TFormWarning::RzBitBtnYesClick);
  connect(RzBitBtnNo, &QPushButton::clicked, this, &TFormWarning::RzBitBtnNoClick);
  new TControlBinder(this);
}

void TFormWarning::SetFile(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  // Shortening in the middle keeps the start of the name and its extension readable. It measures
  // with the label's current font and width, so a later change of either needs another call; the
  // tooltip keeps the full path.
  LabelFile->setText(LabelFile->fontMetrics().elidedText(name, Qt::ElideMiddle, LabelFile->width()));
  LabelFile->setToolTip(path);
}

// The answer is stored before closing. close() ends a QDialog through reject(), so the dialog's
// result code is the same for both buttons and only ReplaceAnswer tells them apart.
void TFormWarning::RzBitBtnYesClick() {
  ReplaceAnswer = true;
  close();
}

void TFormWarning::RzBitBtnNoClick() {
  ReplaceAnswer = false;
  close();
}

TFormWarningLog::TFormWarningLog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormWarningLog"));
  SetUpFixedDialog(this, QStringLiteral("Размер логотипа"), 254, 160, CaptionButtons::None);
  setFont(SansSerifFont());
  Label1 = NoticeText(this, QStringLiteral("\nРазмер логотипа превышает\n\n размер изображения!"));
  RzCheckBoxWarningLog =
      Place<QCheckBox>(this, "RzCheckBoxWarningLog", QRect(4, 88, 248, 19), QString::fromUtf8(kDontAskAgain));
  RzClose = Place<QPushButton>(this, "RzClose", QRect(89, 122, 75, 25), QStringLiteral("Закрыть"));
  connect(RzClose, &QPushButton::clicked, this, &TFormWarningLog::RzCloseClick);
  new TControlBinder(this);
}

void TFormWarningLog::RzCloseClick() { close(); }

}  // namespace ravlo
