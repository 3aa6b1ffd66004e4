#include "app/FormLogotip.h"

#include "app/UiKit.h"
#include "pipeline/BatchHost.h"

namespace ravlo {

namespace {

// Copies the logo dialog's fields from one Options to another.
void CopyLogoFields(const Options& from, Options& to) {
  to.LogoFile = from.LogoFile;
  to.RzRadioButtonLogVL = from.RzRadioButtonLogVL;
  to.RzRadioButtonLogNL = from.RzRadioButtonLogNL;
  to.RzRadioButtonLogVP = from.RzRadioButtonLogVP;
  to.RzRadioButtonLogNP = from.RzRadioButtonLogNP;
  to.RzRadioButtonLogCenter = from.RzRadioButtonLogCenter;
  to.RzTrackBarLogTransparent = from.RzTrackBarLogTransparent;
  to.RzTrackBarLogRotate = from.RzTrackBarLogRotate;
  to.LogoPage = from.LogoPage;
  to.RzEditTextLogotipa = from.RzEditTextLogotipa;
  to.RzComboBoxFontSize = from.RzComboBoxFontSize;
  to.RzFontComboBoxFont = from.RzFontComboBoxFont;
  to.RzComboBoxStyle = from.RzComboBoxStyle;
  to.RzColorComboBoxColor = from.RzColorComboBoxColor;
  to.RzRadioButtonNoSizeLogotip = from.RzRadioButtonNoSizeLogotip;
  to.RzRadioButtonSizeLogotip = from.RzRadioButtonSizeLogotip;
  to.RzEditSizeLogotip = from.RzEditSizeLogotip;
  to.RzCheckBoxLogoOutImage = from.RzCheckBoxLogoOutImage;
  to.RzRadioButtonOutImageBottem = from.RzRadioButtonOutImageBottem;
  to.RzRadioButtonOutImageRight = from.RzRadioButtonOutImageRight;
  to.LogAddFon = from.LogAddFon;
  to.RzColorComboBoxLogFon = from.RzColorComboBoxLogFon;
  to.RzCheckBoxLogotip = from.RzCheckBoxLogotip;
  to.RzTrackBarLogX = from.RzTrackBarLogX;
  to.RzTrackBarLogY = from.RzTrackBarLogY;
}

}  // namespace

TFormLogotip::TFormLogotip(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormLogotip"));
  // Until the dialog has its controls, its close box is the way out.
  SetUpFixedDialog(this, QStringLiteral("Логотип"), 264, 513, CaptionButtons::CloseOnly);
  setFont(ArialFont());
}

void TFormLogotip::SetOptions(const Options& o) { CopyLogoFields(o, logo_); }
void TFormLogotip::StoreInto(Options& o) const { CopyLogoFields(logo_, o); }
void TFormLogotip::SetLogoSliderMaximum(bool x, int maximum) {
  SettleLogoSlider(x ? logo_.RzTrackBarLogX : logo_.RzTrackBarLogY, maximum);
}

TFormPreview::TFormPreview(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("FormPreview"));
  setWindowTitle(QStringLiteral("Предварительный просмотр (только для определения положения логотипа)"));
  resize(418, 395);
  setMinimumSize(200, 200);
}

}  // namespace ravlo
