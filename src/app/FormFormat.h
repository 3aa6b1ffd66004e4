// The output format dialog: one page per format with that format's options, and the sharpness and the
// resampling filter, which apply to every format. The active page is the output format.
#pragma once
#include <QDialog>
#include <utility>
#include <vector>

#include "pipeline/OutputFormats.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace ravlo {

class TControlBinder;

class TFormFormat : public QDialog {
  Q_OBJECT
 public:
  explicit TFormFormat(QWidget* parent = nullptr);

  void RzTrackBarJPGChange();
  void RzTrackBarPNGChange();
  void RzChetChange();
  void RzCloseClick();
  // The filter list's designed state: no entry, the text of "Без фильтра".
  void ShowNoFilterText();
  // "Метаданные:" is open on the pages of the formats that carry metadata.
  void ShowMetadataChoice();

 public slots:
  // Escape and the window manager's close leave the dialog as "Закрыть" does.
  void reject() override;

 private:
  // The constructor's parts: one page each, the options of every format, the bottom with "Закрыть".
  QWidget* BuildJpgPage();
  QWidget* BuildBmpPage();
  QWidget* BuildPngPage();
  QWidget* BuildTgaPage();
  QWidget* BuildIcoPage();
  QWidget* BuildGifPage();
  QWidget* BuildWebpPage();
  QWidget* BuildAvifPage();
  void BuildCommonOptions();
  void ShownSlider(QWidget* page, const char* name, const char* label, int y, int ticks);
  QPushButton* BuildBottom();

  QTabWidget* RzPageControl1;
  QSlider* RzTrackBarJPG;
  QLabel* RzLabelJPG;
  QRadioButton* RzRadioButtonBMP1bit;
  QRadioButton* RzRadioButtonBMP4bits;
  QRadioButton* RzRadioButtonBMP8bits;
  QRadioButton* RzRadioButtonBMP16bits;
  QRadioButton* RzRadioButtonBMP24bits;
  QRadioButton* RzRadioButtonBMP32bits;
  QSlider* RzTrackBarPNG;
  QLabel* RzLabelPNG;
  QRadioButton* RzRadioButtonTGA1bit;
  QRadioButton* RzRadioButtonTGA4bit;
  QRadioButton* RzRadioButtonTGA8bit;
  QRadioButton* RzRadioButtonTGA16bit;
  QRadioButton* RzRadioButtonTGA24bit;
  QRadioButton* RzRadioButtonTGA32bit;
  QCheckBox* RzCheckBoxTGARLE;
  QRadioButton* RzRadioButton16Colors;
  QRadioButton* RzRadioButton256Colors;
  QComboBox* RzComboBoxGIFDither;
  QComboBox* RzComboBoxGIFCompr;
  QComboBox* RzComboBoxGIFReduction;
  QSlider* RzChet;
  QLabel* RzLabel22;
  QComboBox* RzComboBoxFilter;
  // The pages' other sliders and the labels that show their numbers.
  std::vector<std::pair<QSlider*, QLabel*>> shown_values_;
  QComboBox* RzComboBoxMetadata;
  TControlBinder* controls_;
};

}  // namespace ravlo
