/*
 * Builds the format dialog entirely in code: a tab page for each format, a panel of options that
 * all formats share, and a bottom with the closing button. The controls are made first, then a
 * binder is attached to the finished window, and only after that are the number labels filled and
 * the signals connected. From then on a slider's move refreshes its label, and a page change or a
 * load of options refreshes the lists that depend on it. The dialog has no cancel: whatever way it
 * is left, the controls keep what the user set.
 */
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
  // The table's order is kept, so an entry's index in a list is also its item's index in the
  // table.
  QStringList texts;
  for (const auto& item : items) texts << QString::fromUtf8(item.text);
  return texts;
}

// The dialog's width: wide enough for every page's tab, caption whole (twelve of them). The pages, the
// panel below them and the bottom take the whole width less a pixel each side; what the pages and the
// panel hold is laid out from their width, kInner.
constexpr int kWidth = 392;
// 392 - 2 = 390; the positions worked out in the comments below use this value.
constexpr int kInner = kWidth - 2;

// A click in the slider's groove moves it by one tick interval, as the page step equals it. No
// range is set here: that waits for the binder the constructor makes at the end.
QSlider* MakeSlider(QWidget* page, const char* name, const QRect& r, int ticks) {
  auto* s = Place<QSlider>(page, name, r, Qt::Horizontal);
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(ticks);
  s->setPageStep(ticks);
  return s;
}

// A scale caption with its two ends: "Сжатие" from "Лучше" to "Хуже", and so on.
void Scale(QWidget* page, int y, const QString& title, const QString& left, const QString& right) {
  // With kInner at 390 the middle caption starts at (390 - 96) / 2 = 147, and the right one covers
  // 312 to 372.
  Place<QLabel>(page, nullptr, QRect(8, y, 60, 14), left);
  auto* t = Place<QLabel>(page, nullptr, QRect((kInner - 96) / 2, y, 96, 14), title);
  t->setAlignment(Qt::AlignHCenter);
  auto* r = Place<QLabel>(page, nullptr, QRect(kInner - 78, y, 60, 14), right);
  r->setAlignment(Qt::AlignRight);
}

// The group keeps one of its buttons checked at a time. Callers make it a child of the page, so it
// is deleted along with the buttons.
QRadioButton* Radio(QWidget* page, QButtonGroup* group, const char* name, const QRect& r, const QString& text) {
  auto* b = Place<QRadioButton>(page, name, r, text);
  group->addButton(b);
  return b;
}

// A list with its caption; the field is wide enough for the longest entry.
QComboBox* List(QWidget* page, const char* name, const QRect& caption_at, const QRect& field_at, const QString& caption,
                const QStringList& entries) {
  // The caption and the field are placed separately, so a page can put them side by side or one
  // above the other.
  Place<QLabel>(page, nullptr, caption_at, caption);
  auto* c = Place<QComboBox>(page, name, field_at);
  c->addItems(entries);
  return c;
}

// An empty page of the page control, named after its tab ("TabSheetJPG").
QWidget* NewPage(const QString& tab) {
  // The page is made without a parent; addTab gives it to the tab widget, which then owns it. A
  // page that is built must therefore also be added.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet") + tab);
  return page;
}

QWidget* NoOptionsPage(const QString& tab) {
  QWidget* page = NewPage(tab);
  auto* l = Place<QLabel>(page, nullptr, QRect(0, 36, kInner - 4, 16), QStringLiteral("Нет настроек для данного формата"));
  l->setAlignment(Qt::AlignHCenter);
  return page;
}

}  // namespace

// The order of steps matters. All controls must exist before the binder is made, and the binder
// must exist before any label is filled, because the labels ask it for the number to show.
TFormFormat::TFormFormat(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormFormat"));
  // The parts fill the 272 pixels of height: pages from 1 to 121, options from 123 to 233, bottom
  // from 235 to 271, and one pixel left over.
  SetUpFixedDialog(this, QStringLiteral("Формат файла"), kWidth, 272, CaptionButtons::None);
  setFont(ArialFont());

  RzPageControl1 = Place<TPageControl>(this, "RzPageControl1", QRect(1, 1, kInner, 120));
  // The order of the tabs is part of the logic: ShowMetadataChoice turns the current tab's index
  // into a format. JPG is 0, GIF is 5, WEBP is 10 and AVIF is 11, so a tab added or moved here
  // must agree with OutputFormatOfPage.
  RzPageControl1->addTab(BuildJpgPage(), QStringLiteral("JPG"));
  RzPageControl1->addTab(BuildBmpPage(), QStringLiteral("BMP"));
  RzPageControl1->addTab(BuildPngPage(), QStringLiteral("PNG"));
  RzPageControl1->addTab(BuildTgaPage(), QStringLiteral("TGA"));
  RzPageControl1->addTab(BuildIcoPage(), QStringLiteral("ICO"));
  RzPageControl1->addTab(BuildGifPage(), QStringLiteral("GIF"));
  for (const char* tab : {"PCX", "TIF", "EMF", "JPEG2000"})
    RzPageControl1->addTab(NoOptionsPage(QLatin1String(tab)), QLatin1String(tab));
  RzPageControl1->addTab(BuildWebpPage(), QStringLiteral("WEBP"));
  RzPageControl1->addTab(BuildAvifPage(), QStringLiteral("AVIF"));
  BuildCommonOptions();
  QPushButton* close = BuildBottom();

  // Ranges and designed values; the labels and the filter list's text follow.
  controls_ = new TControlBinder(this);
  // These calls are made by hand because nothing is connected yet, so values set while the binder
  // was made have not reached the labels.
  RzTrackBarJPGChange();
  RzTrackBarPNGChange();
  RzChetChange();
  ShowNoFilterText();
  ShowMetadataChoice();
  // Both depend on a current index, of the filter list and of the pages, which loading options may
  // set; so they run again after each load.
  connect(controls_, &TControlBinder::Loaded, this, &TFormFormat::ShowNoFilterText);
  connect(controls_, &TControlBinder::Loaded, this, &TFormFormat::ShowMetadataChoice);
  connect(RzPageControl1, &QTabWidget::currentChanged, this, &TFormFormat::ShowMetadataChoice);
  connect(RzTrackBarJPG, &QSlider::valueChanged, this, &TFormFormat::RzTrackBarJPGChange);
  connect(RzTrackBarPNG, &QSlider::valueChanged, this, &TFormFormat::RzTrackBarPNGChange);
  connect(RzChet, &QSlider::valueChanged, this, &TFormFormat::RzChetChange);
  // Covers the sliders that have no field of their own: WebP quality, AVIF quality and AVIF speed.
  // The pages must have been built by now, since building them is what fills this list.
  for (const auto& [slider, label] : shown_values_) {
    // The pair's two pointers are captured by copy under their own names: the lambda outlives the
    // loop, and C++17 does not allow structured bindings to be captured directly.
    auto show = [this, slider = slider, label = label] {
      label->setText(QString::number(controls_->ShownValue(slider)));
    };
    show();
    connect(slider, &QSlider::valueChanged, this, show);
  }
  connect(close, &QPushButton::clicked, this, &TFormFormat::RzCloseClick);
}

QWidget* TFormFormat::BuildJpgPage() {
  auto* jpg = NewPage(QStringLiteral("JPG"));
  // One slider serves two scales, compression above and quality below. Their ends run against each
  // other: to the right compression gets worse and quality better.
  Scale(jpg, 2, QStringLiteral("Сжатие"), QStringLiteral("Лучше"), QStringLiteral("Хуже"));
  RzTrackBarJPG = MakeSlider(jpg, "RzTrackBarJPG", QRect(8, 18, kInner - 46, 30), 10);
  RzLabelJPG = Place<QLabel>(jpg, "RzLabelJPG", QRect(kInner - 36, 24, 26, 14));
  Scale(jpg, 50, QStringLiteral("Качество"), QStringLiteral("Хуже"), QStringLiteral("Лучше"));
  return jpg;
}

QWidget* TFormFormat::BuildBmpPage() {
  auto* bmp = NewPage(QStringLiteral("BMP"));
  // All six depths share one group across both columns, so a choice in the right column clears one
  // in the left.
  auto* bmp_group = new QButtonGroup(bmp);
  RzRadioButtonBMP1bit = Radio(bmp, bmp_group, "RzRadioButtonBMP1bit", QRect(16, 8, 90, 18), QStringLiteral("1 бит"));
  RzRadioButtonBMP4bits = Radio(bmp, bmp_group, "RzRadioButtonBMP4bits", QRect(16, 32, 90, 18), QStringLiteral("4 бита"));
  RzRadioButtonBMP8bits = Radio(bmp, bmp_group, "RzRadioButtonBMP8bits", QRect(16, 56, 90, 18), QStringLiteral("8 бит"));
  RzRadioButtonBMP16bits = Radio(bmp, bmp_group, "RzRadioButtonBMP16bits", QRect(160, 8, 90, 18), QStringLiteral("16 бит"));
  RzRadioButtonBMP24bits = Radio(bmp, bmp_group, "RzRadioButtonBMP24bits", QRect(160, 32, 90, 18), QStringLiteral("24 бита"));
  RzRadioButtonBMP32bits = Radio(bmp, bmp_group, "RzRadioButtonBMP32bits", QRect(160, 56, 90, 18), QStringLiteral("32 бита"));
  return bmp;
}

QWidget* TFormFormat::BuildPngPage() {
  auto* png = NewPage(QStringLiteral("PNG"));
  // The ends are swapped against the JPG page: here the right end means better compression.
  Scale(png, 2, QStringLiteral("Сжатие"), QStringLiteral("Хуже"), QStringLiteral("Лучше"));
  RzTrackBarPNG = MakeSlider(png, "RzTrackBarPNG", QRect(8, 18, kInner - 46, 30), 1);
  RzLabelPNG = Place<QLabel>(png, "RzLabelPNG", QRect(kInner - 36, 24, 26, 14));
  Scale(png, 50, QStringLiteral("Качество"), QStringLiteral("Лучше"), QStringLiteral("Хуже"));
  return png;
}

QWidget* TFormFormat::BuildTgaPage() {
  auto* tga = NewPage(QStringLiteral("TGA"));
  auto* tga_group = new QButtonGroup(tga);
  // The rows are 20 pixels apart, not 24 as on the BMP page. The last one ends at 44 + 18 = 62,
  // which leaves room for the check box at 70.
  RzRadioButtonTGA1bit = Radio(tga, tga_group, "RzRadioButtonTGA1bit", QRect(16, 4, 90, 18), QStringLiteral("1 бит"));
  RzRadioButtonTGA4bit = Radio(tga, tga_group, "RzRadioButtonTGA4bit", QRect(16, 24, 90, 18), QStringLiteral("4 бита"));
  RzRadioButtonTGA8bit = Radio(tga, tga_group, "RzRadioButtonTGA8bit", QRect(16, 44, 90, 18), QStringLiteral("8 бит"));
  RzRadioButtonTGA16bit = Radio(tga, tga_group, "RzRadioButtonTGA16bit", QRect(160, 4, 90, 18), QStringLiteral("16 бит"));
  RzRadioButtonTGA24bit = Radio(tga, tga_group, "RzRadioButtonTGA24bit", QRect(160, 24, 90, 18), QStringLiteral("24 бита"));
  RzRadioButtonTGA32bit = Radio(tga, tga_group, "RzRadioButtonTGA32bit", QRect(160, 44, 90, 18), QStringLiteral("32 бита"));
  // The check box stays outside the group, so it can be combined with any of the depths.
  RzCheckBoxTGARLE = Place<QCheckBox>(tga, "RzCheckBoxTGARLE", QRect(16, 70, 280, 18),
                                      QStringLiteral("Использовать RLE - компрессию"));
  return tga;
}

QWidget* TFormFormat::BuildIcoPage() {
  auto* ico = NewPage(QStringLiteral("ICO"));
  auto* ico_group = new QButtonGroup(ico);
  RzRadioButton16Colors = Radio(ico, ico_group, "RzRadioButton16Colors", QRect(16, 16, 200, 18), QStringLiteral("16 цветов"));
  RzRadioButton256Colors = Radio(ico, ico_group, "RzRadioButton256Colors", QRect(16, 44, 200, 18), QStringLiteral("256 цветов"));
  return ico;
}

QWidget* TFormFormat::BuildGifPage() {
  auto* gif = NewPage(QStringLiteral("GIF"));
  // The field begins at 140 and is 390 - 152 = 238 wide, so it ends at 378. The palette list below
  // ends there too: 8 + 370 = 378.
  RzComboBoxGIFDither = List(gif, "RzComboBoxGIFDither", QRect(8, 7, 128, 14), QRect(140, 3, kInner - 152, 22),
                             QStringLiteral("Сглаживание переходов"), Texts(kGifDitherItems));
  RzComboBoxGIFCompr = List(gif, "RzComboBoxGIFCompr", QRect(8, 32, 128, 14), QRect(140, 28, kInner - 152, 22),
                            QStringLiteral("Способ сжатия"), Texts(kGifCompressionItems));
  // The palette list takes the page's width: its longest entry needs it.
  RzComboBoxGIFReduction = List(gif, "RzComboBoxGIFReduction", QRect(8, 53, 200, 14), QRect(8, 67, kInner - 20, 22),
                                QStringLiteral("Тип палитры"), Texts(kGifPaletteItems));
  return gif;
}

// A slider across the page at y with the number it shows at its right.
void TFormFormat::ShownSlider(QWidget* page, const char* name, const char* label, int y, int ticks) {
  // The slider covers 8 to 352 and its number starts at 354. The pair is remembered so that the
  // constructor can connect them; nothing is shown before that, as there is no binder yet.
  QSlider* slider = MakeSlider(page, name, QRect(8, y, kInner - 46, 28), ticks);
  shown_values_.push_back({slider, Place<QLabel>(page, label, QRect(kInner - 36, y + 6, 26, 14))});
}

// WebP: the quality as the JPG page shows it, and lossless coding (the slider is then the effort spent).
QWidget* TFormFormat::BuildWebpPage() {
  auto* webp = NewPage(QStringLiteral("WEBP"));
  Scale(webp, 2, QStringLiteral("Сжатие"), QStringLiteral("Лучше"), QStringLiteral("Хуже"));
  ShownSlider(webp, "RzTrackBarWEBP", "RzLabelWEBP", 18, 10);
  Scale(webp, 48, QStringLiteral("Качество"), QStringLiteral("Хуже"), QStringLiteral("Лучше"));
  // The form keeps no pointer to this box, nor any handler for it.
  Place<QCheckBox>(webp, "RzCheckBoxWEBPLossless", QRect(8, 68, kInner - 20, 18), QStringLiteral("Без потерь"));
  return webp;
}

// AVIF: the quality, and the encoder's speed (slower makes smaller files).
QWidget* TFormFormat::BuildAvifPage() {
  auto* avif = NewPage(QStringLiteral("AVIF"));
  Scale(avif, 2, QStringLiteral("Качество"), QStringLiteral("Хуже"), QStringLiteral("Лучше"));
  ShownSlider(avif, "RzTrackBarAVIF", "RzLabelAVIF", 16, 10);
  Scale(avif, 46, QStringLiteral("Скорость"), QStringLiteral("Медленнее"), QStringLiteral("Быстрее"));
  // A tick and a page step of 1 instead of 10: each click in the groove moves the speed by a
  // single step.
  ShownSlider(avif, "RzTrackBarAVIFSpeed", "RzLabelAVIFSpeed", 60, 1);
  return avif;
}

// The options of every format, below the pages: one row a setting.
void TFormFormat::BuildCommonOptions() {
  auto* panel = Place<QFrame>(this, "RzPanel2", QRect(1, 123, kInner, 110));
  panel->setFrameShape(QFrame::StyledPanel);
  Place<QLabel>(panel, nullptr, QRect(8, 6, 80, 14), QStringLiteral("Чёткость"));
  RzChet = MakeSlider(panel, "RzChet", QRect(8, 20, kInner - 52, 28), 5);
  RzChet->setFocusPolicy(Qt::NoFocus);  // no focus frame, skipped by Tab
  RzLabel22 = Place<QLabel>(panel, "RzLabel22", QRect(kInner - 38, 26, 30, 14));
  Place<QLabel>(panel, nullptr, QRect(8, 59, 96, 14), QStringLiteral("Выбор фильтра"));
  RzComboBoxFilter = Place<QComboBox>(panel, "RzComboBoxFilter", QRect(110, 56, kInner - 122, 21));
  // The list must be editable for ShowNoFilterText to work: setEditText has no effect on a list
  // without an edit field. NoInsert keeps typed text from becoming a new entry, which would leave
  // the list longer than the table it was filled from.
  RzComboBoxFilter->setEditable(true);
  RzComboBoxFilter->setInsertPolicy(QComboBox::NoInsert);
  // Entries are added in item order, so the index in the list is the item's number.
  for (int item = 0; item < static_cast<int>(std::size(kFilterItems)); ++item)
    RzComboBoxFilter->addItem(QString::fromUtf8(FilterItemText(item)));
  ChooseEntryByText(RzComboBoxFilter);
  // What of the source's metadata the output carries; off on the pages of formats without room for it.
  Place<QLabel>(panel, nullptr, QRect(8, 85, 96, 14), QStringLiteral("Метаданные:"));
  RzComboBoxMetadata = Place<QComboBox>(panel, "RzComboBoxMetadata", QRect(110, 82, kInner - 122, 21));
  RzComboBoxMetadata->addItems(Texts(kMetadataItems));
}

// The button is returned rather than kept in a field, since only the constructor needs it, to
// connect it.
QPushButton* TFormFormat::BuildBottom() {
  auto* bottom = Place<QFrame>(this, "RzPanel1", QRect(1, 235, kInner, 36));
  bottom->setFrameShape(QFrame::StyledPanel);
  return Place<QPushButton>(bottom, "RzClose", QRect((kInner - 80) / 2, 6, 80, 24), QStringLiteral("Закрыть"));
}

// The number comes from the binder, not from the slider's value(), so what is shown stays the
// binder's decision. controls_ must be set before this is called.
void TFormFormat::RzTrackBarJPGChange() { RzLabelJPG->setText(QString::number(controls_->ShownValue(RzTrackBarJPG))); }
void TFormFormat::RzTrackBarPNGChange() { RzLabelPNG->setText(QString::number(controls_->ShownValue(RzTrackBarPNG))); }
void TFormFormat::RzChetChange() { RzLabel22->setText(QString::number(controls_->ShownValue(RzChet))); }
// Closing accepts, and reject() is led here too, so exec() returns Accepted for Escape as well as
// for the button. This does not loop, because accept() does not call reject().
void TFormFormat::RzCloseClick() { QDialog::accept(); }
void TFormFormat::reject() { RzCloseClick(); }

void TFormFormat::ShowMetadataChoice() {
  const OutputFormat* format = OutputFormatOfPage(RzPageControl1->currentIndex());
  // A page without a known format turns the list off as well. Disabling leaves the chosen entry in
  // place, so it is still there when the user returns to a page that allows it.
  RzComboBoxMetadata->setEnabled(format && format->metadata != OutputKind::NoMetadata);
}

// Acts only while no entry is chosen, so a filter the user picked is not overwritten. The text
// alone changes; the index stays at -1.
void TFormFormat::ShowNoFilterText() {
  if (RzComboBoxFilter->currentIndex() < 0) RzComboBoxFilter->setEditText(QString::fromUtf8(kNoFilter));
}

}  // namespace ravlo
