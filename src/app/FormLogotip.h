// The logo dialog: every setting of the logo overlay, checked when the dialog closes. Its values move
// through the control binder; the logo file is the chooser's and the main window keeps it with the paths.
#pragma once
#include <QDialog>
#include <QWidget>

#include "app/PictureDialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace ravlo {

class TColorList;

class TFormLogotip : public QDialog {
  Q_OBJECT
 public:
  explicit TFormLogotip(QWidget* parent = nullptr);

  // The X (or Y) offset slider's new maximum for the image being stamped; a position above it is lowered.
  void SetLogoSliderMaximum(bool x, int maximum);

  // The areas that switch their controls as a whole.
  QFrame* RzPanel5;      // the top area
  QFrame* RzPanel3;      // the page area
  QGroupBox* RzGroupOutImage;  // "Внизу" / "Справа"
  QFrame* RzPanel4;      // the bottom row

  QRadioButton* RzRadioButtonLogVL;
  QRadioButton* RzRadioButtonLogNL;
  QRadioButton* RzRadioButtonLogCenter;
  QRadioButton* RzRadioButtonLogVP;
  QRadioButton* RzRadioButtonLogNP;
  QSlider* RzTrackBarLogTransparent;
  QLabel* RzLabelTranspLog;
  QSlider* RzTrackBarLogRotate;
  QLabel* RzLabelRotateLog;
  QSlider* RzTrackBarLogX;
  QLabel* RzLabelX;
  QSlider* RzTrackBarLogY;
  QLabel* RzLabelY;
  QCheckBox* RzCheckBoxLogoOutImage;
  QRadioButton* RzRadioButtonOutImageBottem;
  QRadioButton* RzRadioButtonOutImageRight;
  QCheckBox* LogAddFon;
  TColorList* RzColorComboBoxLogFon;

  QTabWidget* RzPageControl1;  // 0 picture logo, 1 text logo
  QRadioButton* RzRadioButtonNoSizeLogotip;
  QRadioButton* RzRadioButtonSizeLogotip;
  QLineEdit* RzEditSizeLogotip;
  QPushButton* RzLoadLogotip;
  QLineEdit* RzEditTextLogotipa;
  QComboBox* RzComboBoxFontSize;
  QComboBox* RzFontComboBoxFont;  // the installed families by name
  QComboBox* RzComboBoxStyle;
  TColorList* RzColorComboBoxColor;

  QCheckBox* RzCheckBoxLogotip;
  QCheckBox* RzPreView;
  QPushButton* RzClose;

  TOpenPictureDialog OpenPictureDialogLog;

  // The close check: the first failing test's message, or an empty text when the dialog may close.
  QString CloseRefusal() const;

 signals:
  // A setting changed: the preview, when open, is built again.
  void Rebuild();
  // "Предпросмотр" was clicked: the preview opens or closes, following its window's visibility.
  void PreviewClicked();
  // The preview window is to close (the master box unticked, "Закрыть").
  void PreviewCloseRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 public slots:
  void reject() override;

 private:
  // The constructor's parts, in the order the widgets are made.
  void BuildPlacementPanel();
  void BuildKindPages();
  QWidget* BuildPicturePage();
  QWidget* BuildTextPage();
  void BuildBottomRow();
  void BindControls();
  void ConnectHandlers();

  void ApplyOutImageRules();
  // "Использовать непрозрачный фон" and its colour list: available on the text page without the strip.
  void ApplyBackgroundRule(int page);
  void SetAreas(bool on);
  void MasterClicked();
  void StripSideClicked();
  void LoadLogoClicked();
  void CloseClicked();
  void Changed() { emit Rebuild(); }
};

}  // namespace ravlo
