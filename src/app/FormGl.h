// The main window: the source and destination choosers, the buttons of the option dialogs, Start and Stop,
// the progress bar and the main menu. It owns the batch (TBatch) and is the batch's host: the options are
// read from the dialogs each time the batch asks, and the batch's messages and questions are its boxes.
#pragma once
#include <QMainWindow>
#include <string>
#include <vector>

#include "app/BatchSummary.h"
#include "app/LogoPreview.h"
#include "app/PictureDialog.h"
#include "pipeline/Batch.h"
#include "pipeline/BatchHost.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace ravlo {

class TFormFormat;
class TFormName;
class TFormSize;
class TFormAbaut;
class TFormLogotip;
class TFormWarning;
class TFormWarningLog;
class TFormPreview;

// The windows that the main window opens and reads; each exists once.
struct TDialogs {
  TFormFormat* FormFormat = nullptr;
  TFormName* FormName = nullptr;
  TFormSize* FormSize = nullptr;
  TFormAbaut* FormAbaut = nullptr;
  TFormLogotip* FormLogotip = nullptr;
  TFormWarning* FormWarning = nullptr;
  TFormWarningLog* FormWarningLog = nullptr;
  TFormPreview* FormPreview = nullptr;
};

class TFormGl : public QMainWindow, public BatchHost {
  Q_OBJECT
 public:
  explicit TFormGl(QWidget* parent = nullptr);
  ~TFormGl() override;

  void AttachDialogs(const TDialogs& dialogs) {
    dialogs_ = dialogs;
    logo_preview_.Connect(dialogs.FormLogotip, dialogs.FormPreview);
  }
  const TDialogs& Dialogs() const { return dialogs_; }

  // Every option as the windows hold it now, and putting options into the windows (the settings file).
  Options CollectOptions() const;
  void SetOptions(const Options& o);

  TBatch& Batch() { return batch_; }
  bool Running() const { return running_; }

  // The choosers keep their results between runs.
  TOpenPictureDialog OpenPictureDialog1;
  TSelectFolderDialog RzSelectFolderDialogPol;
  TSelectFolderDialog SourceFolderDialog;  // "Добавить папку...", with its tick for the folders below

  // BatchHost.
  const Options& GetOptions() override;
  std::vector<std::string> ChosenFiles() override;
  std::string DestinationFolder() override;
  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  bool AskReplace(const std::string& path) override;
  void ShowLogoSizeNotice() override;
  void SetLogoSliderMaximum(LogoSlider slider, int maximum) override;
  void SetProgress(int percent) override;
  void ProcessMessages() override;
  void FileStarted(size_t index) override { current_file_ = index; }
  void FileDone(size_t index, FileOutcome outcome, const std::string& detail) override;

  // Handlers of the controls and the menu.
  void FormShow();
  void FormClose();
  void RzBitBtnInputClick();
  void RzBitBtnOutClick();
  void RzFormatClick();
  void RzNameClick();
  void RzSizeClick();
  void RzLogotipClick();
  void RzGoClick();
  void RzStopClick();
  void N6Click();
  void N10Click();
  void N11Click();
  void N15Click();  // "Загрузить настройки..."
  void N16Click();  // "Сохранить настройки как..."
  void N17Click();  // "Добавить папку..."

  // Files and folders from outside the source chooser (command line, drops), chosen as the chooser would;
  // what the batch cannot read is left out with one message. A folder dropped onto the destination.
  // With `tree`, a folder stands for every picture below it, and each output keeps its place in the tree
  // below the destination; the count of other files there is told in the status line. A drop that holds a
  // folder asks whether to take the folders below it.
  void ChooseSourceFiles(const QStringList& paths, bool tree = false);
  void DropSourceFiles(const QStringList& paths);
  void ChooseDestinationFolder(const QString& folder);

  // The settings file: read when the window is shown, written when it closes.
  void LoadSettings();
  void SaveSettings();
  // A named settings file (the same record, which ravlo-batch convert --settings reads). A preset that is
  // missing or damaged is told as the settings file's damage is, and puts the defaults into the dialogs.
  void LoadSettingsFrom(const std::string& path, bool preset);
  void SaveSettingsTo(const std::string& path);

 signals:
  // The window has closed for good (the settings are saved).
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::vector<QWidget*> OptionWindows() const;
  void BuildMenu();
  void BuildControls(QWidget* client);
  void SetBatchControlsEnabled(bool enabled);
  bool FirstChosenFileExists() const { return OpenPictureDialog1.FirstFileExists(); }
  void SetLogoEnabled(bool enabled);

  TDialogs dialogs_;
  TBatch batch_;
  TLogoPreview logo_preview_{batch_, *this, OpenPictureDialog1};
  TBatchSummary summary_;
  Options options_;  // what GetOptions last read
  // Beside each chosen file, where below the destination its output goes (empty: the destination itself).
  std::vector<std::string> subfolders_;
  size_t current_file_ = 0;  // the batch's file now
  bool running_ = false;
  bool close_after_batch_ = false;
  bool centred_ = false;

  QMenu* N1;
  QMenu* N2;
  QMenu* N3;
  QMenu* N4;
  QMenu* N13;
  QMenu* N5;
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QLineEdit* RzEditInput;
  QLineEdit* RzEditOut;
  QPushButton* RzBitBtnInput;
  QPushButton* RzBitBtnOut;
  QPushButton* RzFormat;
  QPushButton* RzName;
  QPushButton* RzSize;
  QPushButton* RzLogotip;
  QPushButton* RzGo;
  QPushButton* RzStop;
  QProgressBar* RzProgressBar1;
  QLabel* LabelSummary;  // the last batch's summary, in the status line
};

}  // namespace ravlo
