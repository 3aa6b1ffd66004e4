#include "app/FormFormat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include "app/ControlBinder.h"
#include "app/PageControl.h"
#include "app/UiKit.h"
#include "pipeline/ControlLists.h"

namespace ravlo {

namespace {

// The text the filter list shows when no item is chosen: its "Без фильтра".
constexpr const char* kNoFilter = kFilterItems[kFilterCount].text;

// The dialog's texts of a list's items (pipeline/ControlLists.h).
template <class List>
QStringList Texts(const List& items) {
  QStringList texts;
  for (const auto& item : items) texts << QString::fromUtf8(item.text);
  return texts;
}

QSlider* MakeSlider(QWidget* page, const char* name, const QRect& r, int ticks) {
  auto* s = Place<QSlider>(page, name, r, Qt::Horizontal);
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(ticks);
  s->setPageStep(ticks);
  return s;
}

// A scale caption with its two ends: "Сжатие" from "Лучше" to "Хуже", and so on.
void Scale(QWidget* page, int y, const QString& title, const QString& left, const QString& right) {
  Place<QLabel>(page, nullptr, QRect(8, y, 60, 14), left);
  auto* t = Place<QLabel>(page, nullptr, QRect(110, y, 96, 14), title);
  t->setAlignment(Qt::AlignHCenter);
  auto* r = Place<QLabel>(page, nullptr, QRect(238, y, 60, 14), right);
  r->setAlignment(Qt::AlignRight);
}

QRadioButton* Radio(QWidget* page, QButtonGroup* group, const char* name, const QRect& r, const QString& text) {
  auto* b = Place<QRadioButton>(page, name, r, text);
  group->addButton(b);
  return b;
}

// A list with its caption; the field is wide enough for the longest entry.
QComboBox* List(QWidget* page, const char* name, const QRect& caption_at, const QRect& field_at, const QString& caption,
                const QStringList& entries) {
  Place<QLabel>(page, nullptr, caption_at, caption);
  auto* c = Place<QComboBox>(page, name, field_at);
  c->addItems(entries);
  return c;
}

QWidget* NoOptionsPage() {
  auto* page = new QWidget;
  auto* l = Place<QLabel>(page, nullptr, QRect(0, 36, 312, 16), QStringLiteral("Нет настроек для данного формата"));
  l->setAlignment(Qt::AlignHCenter);
  return page;
}

}  // namespace

TFormFormat::TFormFormat(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormFormat"));
  SetUpFixedDialog(this, QStringLiteral("Формат файла"), 318, 272, CaptionButtons::None);
  setFont(ArialFont());

  RzPageControl1 = Place<TPageControl>(this, "RzPageControl1", QRect(1, 1, 316, 120));

  // JPG
  auto* jpg = new QWidget;
  jpg->setObjectName(QStringLiteral("TabSheetJPG"));
  Scale(jpg, 2, QStringLiteral("Сжатие"), QStringLiteral("Лучше"), QStringLiteral("Хуже"));
  RzTrackBarJPG = MakeSlider(jpg, "RzTrackBarJPG", QRect(8, 18, 270, 30), 10);
  RzLabelJPG = Place<QLabel>(jpg, "RzLabelJPG", QRect(280, 24, 26, 14));
  Scale(jpg, 50, QStringLiteral("Качество"), QStringLiteral("Хуже"), QStringLiteral("Лучше"));
  RzPageControl1->addTab(jpg, QStringLiteral("JPG"));

  // BMP
  auto* bmp = new QWidget;
  bmp->setObjectName(QStringLiteral("TabSheetBMP"));
  auto* bmp_group = new QButtonGroup(bmp);
  RzRadioButtonBMP1bit = Radio(bmp, bmp_group, "RzRadioButtonBMP1bit", QRect(16, 8, 90, 18), QStringLiteral("1 бит"));
  RzRadioButtonBMP4bits = Radio(bmp, bmp_group, "RzRadioButtonBMP4bits", QRect(16, 32, 90, 18), QStringLiteral("4 бита"));
  RzRadioButtonBMP8bits = Radio(bmp, bmp_group, "RzRadioButtonBMP8bits", QRect(16, 56, 90, 18), QStringLiteral("8 бит"));
  RzRadioButtonBMP16bits = Radio(bmp, bmp_group, "RzRadioButtonBMP16bits", QRect(160, 8, 90, 18), QStringLiteral("16 бит"));
  RzRadioButtonBMP24bits = Radio(bmp, bmp_group, "RzRadioButtonBMP24bits", QRect(160, 32, 90, 18), QStringLiteral("24 бита"));
  RzRadioButtonBMP32bits = Radio(bmp, bmp_group, "RzRadioButtonBMP32bits", QRect(160, 56, 90, 18), QStringLiteral("32 бита"));
  RzPageControl1->addTab(bmp, QStringLiteral("BMP"));

  // PNG
  auto* png = new QWidget;
  png->setObjectName(QStringLiteral("TabSheetPNG"));
  Scale(png, 2, QStringLiteral("Сжатие"), QStringLiteral("Хуже"), QStringLiteral("Лучше"));
  RzTrackBarPNG = MakeSlider(png, "RzTrackBarPNG", QRect(8, 18, 270, 30), 1);
  RzLabelPNG = Place<QLabel>(png, "RzLabelPNG", QRect(280, 24, 26, 14));
  Scale(png, 50, QStringLiteral("Качество"), QStringLiteral("Лучше"), QStringLiteral("Хуже"));
  RzPageControl1->addTab(png, QStringLiteral("PNG"));

  // TGA
  auto* tga = new QWidget;
  tga->setObjectName(QStringLiteral("TabSheetTGA"));
  auto* tga_group = new QButtonGroup(tga);
  RzRadioButtonTGA1bit = Radio(tga, tga_group, "RzRadioButtonTGA1bit", QRect(16, 4, 90, 18), QStringLiteral("1 бит"));
  RzRadioButtonTGA4bit = Radio(tga, tga_group, "RzRadioButtonTGA4bit", QRect(16, 24, 90, 18), QStringLiteral("4 бита"));
  RzRadioButtonTGA8bit = Radio(tga, tga_group, "RzRadioButtonTGA8bit", QRect(16, 44, 90, 18), QStringLiteral("8 бит"));
  RzRadioButtonTGA16bit = Radio(tga, tga_group, "RzRadioButtonTGA16bit", QRect(160, 4, 90, 18), QStringLiteral("16 бит"));
  RzRadioButtonTGA24bit = Radio(tga, tga_group, "RzRadioButtonTGA24bit", QRect(160, 24, 90, 18), QStringLiteral("24 бита"));
  RzRadioButtonTGA32bit = Radio(tga, tga_group, "RzRadioButtonTGA32bit", QRect(160, 44, 90, 18), QStringLiteral("32 бита"));
  RzCheckBoxTGARLE = Place<QCheckBox>(tga, "RzCheckBoxTGARLE", QRect(16, 70, 280, 18),
                                      QStringLiteral("Использовать RLE - компрессию"));
  RzPageControl1->addTab(tga, QStringLiteral("TGA"));

  // ICO
  auto* ico = new QWidget;
  ico->setObjectName(QStringLiteral("TabSheetICO"));
  auto* ico_group = new QButtonGroup(ico);
  RzRadioButton16Colors = Radio(ico, ico_group, "RzRadioButton16Colors", QRect(16, 16, 200, 18), QStringLiteral("16 цветов"));
  RzRadioButton256Colors = Radio(ico, ico_group, "RzRadioButton256Colors", QRect(16, 44, 200, 18), QStringLiteral("256 цветов"));
  RzPageControl1->addTab(ico, QStringLiteral("ICO"));

  // GIF
  auto* gif = new QWidget;
  gif->setObjectName(QStringLiteral("TabSheetGIF"));
  RzComboBoxGIFDither = List(gif, "RzComboBoxGIFDither", QRect(8, 7, 128, 14), QRect(140, 3, 164, 22),
                             QStringLiteral("Сглаживание переходов"), Texts(kGifDitherItems));
  RzComboBoxGIFCompr = List(gif, "RzComboBoxGIFCompr", QRect(8, 32, 128, 14), QRect(140, 28, 164, 22),
                            QStringLiteral("Способ сжатия"), Texts(kGifCompressionItems));
  // The palette list takes the page's width: its longest entry needs it.
  RzComboBoxGIFReduction = List(gif, "RzComboBoxGIFReduction", QRect(8, 53, 200, 14), QRect(8, 67, 296, 22),
                                QStringLiteral("Тип палитры"), Texts(kGifPaletteItems));
  RzPageControl1->addTab(gif, QStringLiteral("GIF"));

  for (const char* tab : {"PCX", "TIF", "EMF", "JPEG2000"}) {
    QWidget* page = NoOptionsPage();
    page->setObjectName(QStringLiteral("TabSheet") + QLatin1String(tab));
    RzPageControl1->addTab(page, QLatin1String(tab));
  }

  // The options of every format.
  auto* panel = Place<QFrame>(this, "RzPanel2", QRect(1, 123, 316, 110));
  panel->setFrameShape(QFrame::StyledPanel);
  Place<QLabel>(panel, nullptr, QRect(8, 6, 80, 14), QStringLiteral("Чёткость"));
  RzChet = MakeSlider(panel, "RzChet", QRect(8, 20, 264, 28), 5);
  RzChet->setFocusPolicy(Qt::NoFocus);  // no focus frame, skipped by Tab
  RzLabel22 = Place<QLabel>(panel, "RzLabel22", QRect(278, 26, 30, 14));
  Place<QLabel>(panel, nullptr, QRect(8, 59, 96, 14), QStringLiteral("Выбор фильтра"));
  RzComboBoxFilter = Place<QComboBox>(panel, "RzComboBoxFilter", QRect(110, 56, 194, 21));
  RzComboBoxFilter->setEditable(true);
  RzComboBoxFilter->setInsertPolicy(QComboBox::NoInsert);
  for (int item = 0; item < static_cast<int>(std::size(kFilterItems)); ++item)
    RzComboBoxFilter->addItem(QString::fromUtf8(FilterItemText(item)));
  ChooseEntryByText(RzComboBoxFilter);
  // What of the source's metadata the output carries; off on the pages of formats without room for it.
  Place<QLabel>(panel, nullptr, QRect(8, 85, 96, 14), QStringLiteral("Метаданные:"));
  RzComboBoxMetadata = Place<QComboBox>(panel, "RzComboBoxMetadata", QRect(110, 82, 194, 21));
  RzComboBoxMetadata->addItems(Texts(kMetadataItems));

  auto* bottom = Place<QFrame>(this, "RzPanel1", QRect(1, 235, 316, 36));
  bottom->setFrameShape(QFrame::StyledPanel);
  auto* close = Place<QPushButton>(bottom, "RzClose", QRect(118, 6, 80, 24), QStringLiteral("Закрыть"));

  // Ranges and designed values; the labels and the filter list's text follow.
  controls_ = new TControlBinder(this);
  RzTrackBarJPGChange();
  RzTrackBarPNGChange();
  RzChetChange();
  ShowNoFilterText();
  ShowMetadataChoice();
  connect(controls_, &TControlBinder::Loaded, this, &TFormFormat::ShowNoFilterText);
  connect(controls_, &TControlBinder::Loaded, this, &TFormFormat::ShowMetadataChoice);
  connect(RzPageControl1, &QTabWidget::currentChanged, this, &TFormFormat::ShowMetadataChoice);
  connect(RzTrackBarJPG, &QSlider::valueChanged, this, &TFormFormat::RzTrackBarJPGChange);
  connect(RzTrackBarPNG, &QSlider::valueChanged, this, &TFormFormat::RzTrackBarPNGChange);
  connect(RzChet, &QSlider::valueChanged, this, &TFormFormat::RzChetChange);
  connect(close, &QPushButton::clicked, this, &TFormFormat::RzCloseClick);
}

void TFormFormat::RzTrackBarJPGChange() { RzLabelJPG->setText(QString::number(controls_->ShownValue(RzTrackBarJPG))); }
void TFormFormat::RzTrackBarPNGChange() { RzLabelPNG->setText(QString::number(controls_->ShownValue(RzTrackBarPNG))); }
void TFormFormat::RzChetChange() { RzLabel22->setText(QString::number(controls_->ShownValue(RzChet))); }
void TFormFormat::RzCloseClick() { QDialog::accept(); }
void TFormFormat::reject() { RzCloseClick(); }

void TFormFormat::ShowMetadataChoice() {
  const OutputFormat* format = OutputFormatOfPage(RzPageControl1->currentIndex());
  RzComboBoxMetadata->setEnabled(format && format->metadata != OutputKind::NoMetadata);
}

void TFormFormat::ShowNoFilterText() {
  if (RzComboBoxFilter->currentIndex() < 0) RzComboBoxFilter->setEditText(QString::fromUtf8(kNoFilter));
}

}  // namespace ravlo
