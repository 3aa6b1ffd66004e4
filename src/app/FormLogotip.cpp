#include "app/FormLogotip.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include "app/ColorList.h"
#include "app/ControlBinder.h"
#include "app/FieldNames.h"
#include "app/KeyFilter.h"
#include "app/Prompts.h"
#include "app/UiKit.h"
#include "pipeline/LogoCheck.h"
#include "readers/InputFormats.h"

namespace ravlo {

namespace {

constexpr int kPicturePage = 0;
constexpr int kTextPage = 1;

QLabel* Title(QWidget* parent, int y, const QString& text) {
  auto* l = Place<QLabel>(parent, nullptr, QRect(6, y, 250, 14), text);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QSlider* Slider(QWidget* parent, const char* name, const QRect& r) {
  auto* s = Place<QSlider>(parent, name, r, Qt::Horizontal);
  UseNarrowDialogStyle(s);
  return s;
}

QRadioButton* Radio(QWidget* parent, QButtonGroup* group, const char* name, const QRect& r, const QString& text) {
  auto* b = Place<QRadioButton>(parent, name, r, text);
  UseNarrowDialogStyle(b);
  group->addButton(b);
  return b;
}

// A caption and its field on one row of the text page.
template <class W, class... Args>
W* Row(QWidget* page, const char* name, int y, const QString& caption, Args&&... args) {
  Place<QLabel>(page, nullptr, QRect(6, y + 3, 84, 14), caption);
  return Place<W>(page, name, QRect(92, y, 158, 21), std::forward<Args>(args)...);
}

QFrame* Panel(QWidget* parent, const char* name, const QRect& r) {
  auto* p = Place<QFrame>(parent, name, r);
  p->setFrameShape(QFrame::StyledPanel);
  return p;
}

}  // namespace

TFormLogotip::TFormLogotip(QWidget* parent)
    : QDialog(parent), OpenPictureDialogLog(QString::fromStdString(ChooserFilter(Chooser::kLogo)), /*multi_select=*/false) {
  setObjectName(QStringLiteral("FormLogotip"));
  SetUpFixedDialog(this, QStringLiteral("Логотип"), 264, 513, CaptionButtons::None);
  setFont(ArialFont());
  BuildPlacementPanel();
  BuildKindPages();
  BuildBottomRow();
  BindControls();
  ConnectHandlers();
}

// The top area: where the logo goes, its transparency, rotation and offsets, the strip beside the image and
// the background.
void TFormLogotip::BuildPlacementPanel() {
  RzPanel5 = Panel(this, "RzPanel5", QRect(0, 0, 264, 302));
  Title(RzPanel5, 2, QStringLiteral("Местоположение логотипа"));
  auto* anchors = new QButtonGroup(RzPanel5);
  RzRadioButtonLogVL = Radio(RzPanel5, anchors, "RzRadioButtonLogVL", QRect(2, 18, 86, 17), QStringLiteral("Вверху слева"));
  RzRadioButtonLogNL = Radio(RzPanel5, anchors, "RzRadioButtonLogNL", QRect(2, 36, 86, 17), QStringLiteral("Внизу слева"));
  RzRadioButtonLogCenter =
      Radio(RzPanel5, anchors, "RzRadioButtonLogCenter", QRect(90, 27, 72, 17), QStringLiteral("По центру"));
  RzRadioButtonLogVP = Radio(RzPanel5, anchors, "RzRadioButtonLogVP", QRect(164, 18, 94, 17), QStringLiteral("Вверху справа"));
  RzRadioButtonLogNP = Radio(RzPanel5, anchors, "RzRadioButtonLogNP", QRect(164, 36, 94, 17), QStringLiteral("Внизу справа"));

  Title(RzPanel5, 56, QStringLiteral("Регулировка прозрачности логотипа"));
  RzTrackBarLogTransparent = Slider(RzPanel5, "RzTrackBarLogTransparent", QRect(8, 70, 214, 22));
  RzLabelTranspLog = Place<QLabel>(RzPanel5, "RzLabelTranspLog", QRect(226, 74, 34, 14), QStringLiteral("0"));

  Title(RzPanel5, 94, QStringLiteral("Вращение логотипа"));
  RzTrackBarLogRotate = Slider(RzPanel5, "RzTrackBarLogRotate", QRect(8, 108, 214, 22));
  RzLabelRotateLog = Place<QLabel>(RzPanel5, "RzLabelRotateLog", QRect(226, 112, 34, 14), QStringLiteral("0°"));

  Title(RzPanel5, 132, QStringLiteral("Смещение логотипа"));
  Place<QLabel>(RzPanel5, nullptr, QRect(8, 150, 12, 14), QStringLiteral("X"));
  RzTrackBarLogX = Slider(RzPanel5, "RzTrackBarLogX", QRect(22, 146, 200, 22));
  RzLabelX = Place<QLabel>(RzPanel5, "RzLabelX", QRect(226, 150, 34, 14), QStringLiteral("0"));
  Place<QLabel>(RzPanel5, nullptr, QRect(8, 172, 12, 14), QStringLiteral("Y"));
  RzTrackBarLogY = Slider(RzPanel5, "RzTrackBarLogY", QRect(22, 168, 200, 22));
  RzLabelY = Place<QLabel>(RzPanel5, "RzLabelY", QRect(226, 172, 34, 14), QStringLiteral("0"));

  Title(RzPanel5, 192, QStringLiteral("Увеличение холста"));
  RzCheckBoxLogoOutImage = Place<QCheckBox>(RzPanel5, "RzCheckBoxLogoOutImage", QRect(8, 206, 250, 17),
                                            QStringLiteral("Наносить логотип вне изображения"));
  RzGroupOutImage = Place<QGroupBox>(RzPanel5, "RzGroupOutImage", QRect(8, 224, 248, 22));
  RzGroupOutImage->setFlat(true);
  auto* strip = new QButtonGroup(RzGroupOutImage);
  RzRadioButtonOutImageBottem =
      Radio(RzGroupOutImage, strip, "RzRadioButtonOutImageBottem", QRect(16, 3, 90, 17), QStringLiteral("Внизу"));
  RzRadioButtonOutImageRight =
      Radio(RzGroupOutImage, strip, "RzRadioButtonOutImageRight", QRect(124, 3, 90, 17), QStringLiteral("Справа"));

  Title(RzPanel5, 248, QStringLiteral("Фон логотипа"));
  LogAddFon = Place<QCheckBox>(RzPanel5, "LogAddFon", QRect(8, 262, 250, 17),
                               QStringLiteral("Использовать непрозрачный фон"));
  Place<QLabel>(RzPanel5, nullptr, QRect(8, 283, 84, 14), QStringLiteral("Цвет фона"));
  RzColorComboBoxLogFon = Place<TColorList>(RzPanel5, "RzColorComboBoxLogFon", QRect(92, 279, 164, 21), true);
}

// The kind of logo: a page for a picture, a page for a text.
void TFormLogotip::BuildKindPages() {
  Title(this, 304, QStringLiteral("Тип логотипа"));
  RzPanel3 = Panel(this, "RzPanel3", QRect(0, 320, 264, 155));
  RzPageControl1 = Place<QTabWidget>(RzPanel3, "RzPageControl1", QRect(2, 2, 260, 151));
  RzPageControl1->addTab(BuildPicturePage(), QStringLiteral("Графический логотип"));
  RzPageControl1->addTab(BuildTextPage(), QStringLiteral("Текстовый логотип"));
}

QWidget* TFormLogotip::BuildPicturePage() {
  auto* picture = new QWidget;
  picture->setObjectName(QStringLiteral("TabSheetPicture"));
  auto* sizes = new QButtonGroup(picture);
  RzRadioButtonNoSizeLogotip = Radio(picture, sizes, "RzRadioButtonNoSizeLogotip", QRect(6, 6, 246, 17),
                                     QStringLiteral("Не изменять исходный размер логотипа"));
  RzRadioButtonSizeLogotip = Radio(picture, sizes, "RzRadioButtonSizeLogotip", QRect(6, 28, 196, 17),
                                   QStringLiteral("Размер логотипа в процентах"));
  Place<QLabel>(picture, nullptr, QRect(24, 45, 176, 14), QStringLiteral("(от исходного изображения)"));
  RzEditSizeLogotip = Place<QLineEdit>(picture, "RzEditSizeLogotip", QRect(206, 32, 36, 20));
  RzEditSizeLogotip->setMaxLength(2);
  InstallKeyFilter(RzEditSizeLogotip, KeyField::LogoPercent);
  RzLoadLogotip = Place<QPushButton>(picture, "RzLoadLogotip", QRect(6, 72, 244, 25),
                                     QStringLiteral("Выбор графического логотипа"));
  return picture;
}

QWidget* TFormLogotip::BuildTextPage() {
  auto* text = new QWidget;
  text->setObjectName(QStringLiteral("TabSheetText"));
  RzEditTextLogotipa = Row<QLineEdit>(text, "RzEditTextLogotipa", 4, QStringLiteral("Текст"));
  KeepStorable(RzEditTextLogotipa, QStringLiteral("Текст"));
  RzComboBoxFontSize = Row<QComboBox>(text, "RzComboBoxFontSize", 28, QStringLiteral("Размер шрифта"));
  for (int points : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    RzComboBoxFontSize->addItem(QString::number(points));
  // Family names in plain text, as the field shows them (a symbol face's own sample would be a row of
  // glyphs); only names the settings file can hold. A stored name the system substitutes ("Arial") becomes
  // an entry of its own, so the field and the list's highlight agree and the name is kept as chosen.
  RzFontComboBoxFont = Row<QComboBox>(text, "RzFontComboBoxFont", 52, QStringLiteral("Шрифт"));
  for (const QString& family : QFontDatabase::families())
    if (!QFontDatabase::isPrivateFamily(family) && FirstUnstorable(family).isEmpty())
      RzFontComboBoxFont->addItem(family);
  RzComboBoxStyle = Row<QComboBox>(text, "RzComboBoxStyle", 76, QStringLiteral("Стиль шрифта"));
  RzComboBoxStyle->addItems({QStringLiteral("Обычный"), QStringLiteral("Полужирный"), QStringLiteral("Курсив"),
                             QStringLiteral("Подчёркнутый")});
  RzComboBoxStyle->setPlaceholderText(QStringLiteral("Обычный"));  // the designed state: no item selected
  // The designed text reads as a value, black when enabled and grey when not, like the other lists.
  QPalette style_colours = RzComboBoxStyle->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    style_colours.setColor(g, QPalette::PlaceholderText, style_colours.color(g, QPalette::ButtonText));
  RzComboBoxStyle->setPalette(style_colours);
  RzColorComboBoxColor = Row<TColorList>(text, "RzColorComboBoxColor", 100, QStringLiteral("Цвет шрифта"), false);
  return text;
}

// The master box, the preview box and "Закрыть".
void TFormLogotip::BuildBottomRow() {
  RzPanel4 = Panel(this, "RzPanel4", QRect(0, 477, 264, 36));
  RzCheckBoxLogotip = Place<QCheckBox>(RzPanel4, "RzCheckBoxLogotip", QRect(4, 10, 108, 17),
                                       QStringLiteral("Наносить логотип"));
  // A few pixels between the two boxes, so that "логотип" does not run into the second box.
  RzPreView = Place<QCheckBox>(RzPanel4, "RzPreView", QRect(116, 10, 93, 17), QStringLiteral("Предпросмотр"));
  RzClose = Place<QPushButton>(RzPanel4, "RzClose", QRect(210, 6, 52, 24), QStringLiteral("Закрыть"));
  UseNarrowDialogStyle(RzCheckBoxLogotip);
  UseNarrowDialogStyle(RzPreView);
}

void TFormLogotip::BindControls() {
  // Ranges and designed values from the control table; the master box starts unticked, so both areas and
  // the preview box are unavailable, and loaded values switch them as the box says.
  auto* controls = new TControlBinder(this);
  // The offsets start at the dialog's designed range; the logo step sets their maxima for each image.
  RzTrackBarLogX->setRange(0, 300);
  RzTrackBarLogY->setRange(0, 300);
  SetAreas(false);
  connect(controls, &TControlBinder::Loaded, this, [this] {
    SetAreas(RzCheckBoxLogotip->isChecked());
    ApplyBackgroundRule(RzPageControl1->currentIndex());
  });
}

void TFormLogotip::ConnectHandlers() {
  connect(RzTrackBarLogTransparent, &QSlider::valueChanged, this, [this](int v) {
    RzLabelTranspLog->setText(QString::number(v));
    Changed();
  });
  connect(RzTrackBarLogRotate, &QSlider::valueChanged, this, [this](int v) {
    RzLabelRotateLog->setText(QString::number(v) + QStringLiteral("°"));
    Changed();
  });
  connect(RzTrackBarLogX, &QSlider::valueChanged, this, [this](int v) {
    RzLabelX->setText(QString::number(v));
    Changed();
  });
  connect(RzTrackBarLogY, &QSlider::valueChanged, this, [this](int v) {
    RzLabelY->setText(QString::number(v));
    Changed();
  });
  for (QRadioButton* b : {RzRadioButtonLogVL, RzRadioButtonLogNL, RzRadioButtonLogCenter, RzRadioButtonLogVP,
                          RzRadioButtonLogNP, RzRadioButtonNoSizeLogotip, RzRadioButtonSizeLogotip})
    connect(b, &QRadioButton::clicked, this, &TFormLogotip::Changed);
  connect(RzCheckBoxLogoOutImage, &QCheckBox::clicked, this, [this] {
    ApplyOutImageRules();
    if (RzCheckBoxLogoOutImage->isChecked()) {
      LogAddFon->setEnabled(false);
      RzColorComboBoxLogFon->setEnabled(false);
    } else if (RzPageControl1->currentIndex() == kTextPage) {
      LogAddFon->setEnabled(true);
      RzColorComboBoxLogFon->setEnabled(true);
    }
    Changed();
  });
  connect(RzRadioButtonOutImageBottem, &QRadioButton::clicked, this, &TFormLogotip::StripSideClicked);
  connect(RzRadioButtonOutImageRight, &QRadioButton::clicked, this, &TFormLogotip::StripSideClicked);
  connect(LogAddFon, &QCheckBox::clicked, this, [this] {
    RzColorComboBoxLogFon->setEnabled(LogAddFon->isChecked());
    Changed();
  });
  // A click on a tab makes its page the active one.
  connect(RzPageControl1, &QTabWidget::tabBarClicked, this, [this](int page) {
    ApplyBackgroundRule(page < 0 ? RzPageControl1->currentIndex() : page);
  });
  connect(RzPageControl1, &QTabWidget::currentChanged, this, &TFormLogotip::Changed);
  connect(RzEditSizeLogotip, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!t.isEmpty()) Changed();
  });
  connect(RzLoadLogotip, &QPushButton::clicked, this, &TFormLogotip::LoadLogoClicked);
  connect(RzEditTextLogotipa, &QLineEdit::textChanged, this, &TFormLogotip::Changed);
  for (QComboBox* c : {static_cast<QComboBox*>(RzComboBoxFontSize), static_cast<QComboBox*>(RzFontComboBoxFont),
                       RzComboBoxStyle, static_cast<QComboBox*>(RzColorComboBoxColor),
                       static_cast<QComboBox*>(RzColorComboBoxLogFon)})
    connect(c, &QComboBox::currentIndexChanged, this, &TFormLogotip::Changed);
  connect(RzColorComboBoxLogFon, &TColorList::ColourChosen, this, &TFormLogotip::Changed);
  connect(RzCheckBoxLogotip, &QCheckBox::clicked, this, &TFormLogotip::MasterClicked);
  connect(RzPreView, &QCheckBox::clicked, this, [this] { emit PreviewClicked(); });
  connect(RzClose, &QPushButton::clicked, this, &TFormLogotip::CloseClicked);
}

void TFormLogotip::ApplyBackgroundRule(int page) {
  const bool available = page == kTextPage && !RzCheckBoxLogoOutImage->isChecked();
  LogAddFon->setEnabled(available);
  RzColorComboBoxLogFon->setEnabled(available);
}

// The controls that the out-of-image choice governs.
void TFormLogotip::ApplyOutImageRules() {
  const bool out = RzCheckBoxLogoOutImage->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(RzRadioButtonLogVL), static_cast<QWidget*>(RzRadioButtonLogNL),
                     static_cast<QWidget*>(RzRadioButtonLogCenter), static_cast<QWidget*>(RzRadioButtonLogVP),
                     static_cast<QWidget*>(RzRadioButtonLogNP), static_cast<QWidget*>(RzTrackBarLogRotate)})
    w->setEnabled(!out);
  RzRadioButtonOutImageBottem->setEnabled(out);
  RzRadioButtonOutImageRight->setEnabled(out);
  if (out) {
    // With the strip below only X moves the logo, with the strip on the right only Y.
    RzTrackBarLogY->setEnabled(!RzRadioButtonOutImageBottem->isChecked());
    RzTrackBarLogX->setEnabled(!RzRadioButtonOutImageRight->isChecked());
  } else {
    RzTrackBarLogX->setEnabled(true);
    RzTrackBarLogY->setEnabled(true);
  }
}

void TFormLogotip::StripSideClicked() {
  RzTrackBarLogY->setEnabled(!RzRadioButtonOutImageBottem->isChecked());
  RzTrackBarLogX->setEnabled(!RzRadioButtonOutImageRight->isChecked());
  Changed();
}

// Disabling an area makes its controls unavailable and keeps their own states, which come back with it.
void TFormLogotip::SetAreas(bool on) {
  RzPanel5->setEnabled(on);
  RzPanel3->setEnabled(on);
  RzPreView->setEnabled(on);
}

void TFormLogotip::MasterClicked() {
  const bool on = RzCheckBoxLogotip->isChecked();
  SetAreas(on);
  if (!on) {
    RzPreView->setChecked(false);
    emit PreviewCloseRequested();
  }
}

void TFormLogotip::LoadLogoClicked() {
  OpenPictureDialogLog.Execute(this);  // a cancel keeps the previous file
  Changed();
}

void TFormLogotip::CloseClicked() {
  emit PreviewCloseRequested();
  close();
}

// The check that ravlo-batch applies before a batch, over this dialog's values.
QString TFormLogotip::CloseRefusal() const {
  Options o;
  if (const TControlBinder* binder = TControlBinder::Of(this)) binder->Store(o);
  o.LogoFile = ToPath(OpenPictureDialogLog.FileName);
  return FromUtf8(LogoCloseRefusal(o));
}

void TFormLogotip::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ApplyOutImageRules();
}

// Escape, the close box and "Закрыть" all come here: the dialog closes only when the check passes.
void TFormLogotip::reject() {
  const QString refusal = CloseRefusal();
  if (!refusal.isEmpty()) {
    Prompts().Message(this, refusal);
    return;
  }
  QDialog::reject();
}

void TFormLogotip::closeEvent(QCloseEvent* event) {
  if (!isVisible()) {
    event->accept();
    return;
  }
  reject();
  if (isVisible()) event->ignore();
}

void TFormLogotip::SetLogoSliderMaximum(bool x, int maximum) {
  // Qt lowers a position above the new maximum itself, and the slider's label follows.
  (x ? RzTrackBarLogX : RzTrackBarLogY)->setMaximum(maximum > 0 ? maximum : 1);
}

}  // namespace ravlo
