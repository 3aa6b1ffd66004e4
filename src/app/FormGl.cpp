/*
 * Builds the main window and runs batches from it, acting also as the batch's host: the batch asks
 * it for options, files and folders and reports progress back. Sources come from the chooser, from
 * a drop or from a folder taken with its tree, and end up in OpenPictureDialog1 together with the
 * parallel list subfolders_. The batch runs inside the start button's handler and lets events
 * through between its steps, so other handlers can run in the middle of it; running_ is what holds
 * them back. Settings are loaded when the window is shown and saved when it closes.
 */
#include "app/FormGl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/AppInfo.h"
#include "app/ControlBinder.h"
#include "app/DesktopFiles.h"
#include "app/FailureText.h"
#include "app/FormAbaut.h"
#include "app/FormFormat.h"
#include "app/FormLogotip.h"
#include "app/FormName.h"
#include "app/FormPreview.h"
#include "app/FormSize.h"
#include "app/FormWarning.h"
#include "app/Prompts.h"
#include "app/UiKit.h"
#include "pipeline/SourceTree.h"
#include "platform/PixelMemory.h"
#include "platform/SettingsFolder.h"
#include "readers/InputFormats.h"

namespace ravlo {

namespace {

// How long the progress bar shows a batch's end before it returns to 0.
constexpr std::chrono::milliseconds kProgressEndShown{1500};

// The progress bar closes the client area at the bottom: 156 + 21 = 177.
const int kClientWidth = 506;
const int kClientHeight = 177;

// The folder part of a file name, without a trailing separator except for the root.
QString FolderOf(const QString& file_name) {
  // "/a/b.jpg" gives "/a" and "/b.jpg" gives "/". With nothing chosen the name is empty, and so is
  // the folder.
  if (file_name.isEmpty()) return QString();
  return FromPath(std::filesystem::path(ToPath(file_name)).parent_path().string());
}

}  // namespace

// The batch receives this window as its host before any control exists, so it may call back only
// once the body below has run. The window flags leave out the maximize button, as the size is
// fixed at the end.
TFormGl::TFormGl(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      OpenPictureDialog1(QString::fromStdString(ChooserFilter(Chooser::kSource)), /*multi_select=*/true),
      batch_(*this) {
  setObjectName(QStringLiteral("FormGl"));
  setWindowTitle(QString::fromUtf8(kAppTitle));
  // The second core decodes the next file while the current one is resized, stamped and written.
  batch_.SetPrefetch(1, false);
  setFont(ArialFont());
  BuildMenu();
  auto* client = new QWidget(this);
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);
  BuildControls(client);
  // Pictures dropped anywhere on the window are chosen as sources; a folder dropped on the destination
  // becomes the destination.
  const auto sources = [this](const QStringList& paths) { DropSourceFiles(paths); };
  // The edits are registered besides their group boxes because a line edit handles drops itself
  // and would otherwise not pass them on as file drops.
  AcceptFileDrops(this, GroupBox1, false, sources);
  AcceptFileDrops(RzEditInput, GroupBox1, false, sources);
  // Of several folders dropped at once, the first becomes the destination.
  const auto destination = [this](const QStringList& paths) { ChooseDestinationFolder(paths.first()); };
  AcceptFileDrops(GroupBox2, GroupBox2, true, destination);
  AcceptFileDrops(RzEditOut, GroupBox2, true, destination);
  // The last batch's summary: a line below the window's controls, not a box to dismiss.
  LabelSummary = new QLabel(this);
  LabelSummary->setObjectName(QStringLiteral("LabelSummary"));
  // Plain text keeps a "<" in the line from being read as markup.
  LabelSummary->setTextFormat(Qt::PlainText);
  statusBar()->setSizeGripEnabled(false);
  statusBar()->addWidget(LabelSummary, 1);
  // This comes last because the total height needs the size hints of a menu bar and a status bar
  // that are already filled.
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

TFormGl::~TFormGl() = default;

// The two helpers give each menu and entry an object name and connect the entry to its handler.
// The entries that open dialogs share their handlers with the window's buttons, so both ways
// behave alike.
void TFormGl::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  auto menu = [&](const char* name, const QString& title) {
    QMenu* m = bar->addMenu(title);
    m->setObjectName(QLatin1String(name));
    return m;
  };
  auto entry = [&](QMenu* m, const char* name, const QString& text, void (TFormGl::*handler)()) {
    QAction* a = m->addAction(text);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  N1 = menu("N1", QStringLiteral("&Файл"));
  entry(N1, "N17", QStringLiteral("&Добавить папку..."), &TFormGl::N17Click);
  N1->addSeparator();
  entry(N1, "N15", QStringLiteral("&Загрузить настройки..."), &TFormGl::N15Click);
  entry(N1, "N16", QStringLiteral("&Сохранить настройки как..."), &TFormGl::N16Click);
  N1->addSeparator();
  entry(N1, "N6", QStringLiteral("&Выход из программы"), &TFormGl::N6Click)->setShortcut(QKeySequence::Quit);
  N2 = menu("N2", QStringLiteral("Фор&мат"));
  entry(N2, "N7", QStringLiteral("&Формат файла вывода..."), &TFormGl::RzFormatClick);
  N3 = menu("N3", QStringLiteral("&Имя"));
  entry(N3, "N8", QStringLiteral("&Имя файла вывода..."), &TFormGl::RzNameClick);
  N4 = menu("N4", QStringLiteral("&Размер"));
  entry(N4, "N9", QStringLiteral("&Размер изображения..."), &TFormGl::RzSizeClick);
  N13 = menu("N13", QStringLiteral("&Логотип"));
  entry(N13, "N14", QStringLiteral("&Наложение логотипа..."), &TFormGl::RzLogotipClick);
  N5 = menu("N5", QStringLiteral("&О программе"));
  entry(N5, "N10", QStringLiteral("&О программе..."), &TFormGl::N10Click);
  entry(N5, "N11", QStringLiteral("&Помощь..."), &TFormGl::N11Click);
  // The logo menu starts disabled, in step with the RzLogotip button; SetLogoEnabled opens both
  // once a chosen file is found to exist.
  N13->menuAction()->setEnabled(false);
}

void TFormGl::BuildControls(QWidget* client) {
  // Makes one titled box with a path field and a browse button. The last two parameters are
  // references to the window's own fields, which are filled here and must not be used before.
  auto chooser = [&](const char* box_name, const QString& title, int y, const char* edit_name,
                     const char* button_name, QLineEdit*& edit, QPushButton*& button) {
    auto* box = Place<QGroupBox>(client, box_name, QRect(6, y, 332, 52), title);
    edit = Place<QLineEdit>(box, edit_name, QRect(8, 20, 286, 22));
    // The field only displays a path: the chosen files and the destination live in the chooser
    // objects, so typing here would not change what a batch works on.
    edit->setReadOnly(true);
    // The info-tip colours while the field is available; the system's greyed text while a batch runs.
    QPalette p = edit->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      p.setColor(g, QPalette::Base, p.color(g, QPalette::ToolTipBase));
      p.setColor(g, QPalette::Text, p.color(g, QPalette::ToolTipText));
    }
    edit->setPalette(p);
    // Tab passes the field by, but a click still allows its text to be selected and copied.
    edit->setFocusPolicy(Qt::ClickFocus);
    button = Place<QPushButton>(box, button_name, QRect(298, 19, 26, 24));
    button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    return box;
  };
  GroupBox1 = chooser("GroupBox1", QStringLiteral("Папка/Файл источник"), 4, "RzEditInput", "RzBitBtnInput",
                      RzEditInput, RzBitBtnInput);
  GroupBox2 = chooser("GroupBox2", QStringLiteral("Папка - получатель"), 58, "RzEditOut", "RzBitBtnOut", RzEditOut,
                      RzBitBtnOut);

  RzFormat = Place<QPushButton>(client, "RzFormat", QRect(346, 9, 154, 24), QStringLiteral("Формат файла"));
  RzName = Place<QPushButton>(client, "RzName", QRect(346, 36, 154, 24), QStringLiteral("Имя файла"));
  RzSize = Place<QPushButton>(client, "RzSize", QRect(346, 63, 154, 24), QStringLiteral("Размер изображ."));
  RzLogotip = Place<QPushButton>(client, "RzLogotip", QRect(346, 90, 154, 24), QStringLiteral("Логотип"));
  RzLogotip->setEnabled(false);

  RzGo = Place<QPushButton>(client, "RzGo", QRect(6, 118, 494, 30), QStringLiteral("С т а р т"));
  RzGo->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  // Stop lies exactly over Start, so only one of them may be visible; SetBatchControlsEnabled
  // swaps them.
  RzStop = Place<QPushButton>(client, "RzStop", QRect(6, 118, 494, 30), QStringLiteral("С Т О П"));
  RzStop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  RzStop->hide();

  RzProgressBar1 = Place<QProgressBar>(client, "RzProgressBar1", QRect(0, 156, kClientWidth, 21));
  RzProgressBar1->setRange(0, 100);
  RzProgressBar1->setValue(0);
  RzProgressBar1->setFormat(QStringLiteral("%p%"));
  RzProgressBar1->setAlignment(Qt::AlignCenter);
  RzProgressBar1->setTextVisible(true);

  connect(RzBitBtnInput, &QPushButton::clicked, this, &TFormGl::RzBitBtnInputClick);
  connect(RzBitBtnOut, &QPushButton::clicked, this, &TFormGl::RzBitBtnOutClick);
  connect(RzFormat, &QPushButton::clicked, this, &TFormGl::RzFormatClick);
  connect(RzName, &QPushButton::clicked, this, &TFormGl::RzNameClick);
  connect(RzSize, &QPushButton::clicked, this, &TFormGl::RzSizeClick);
  connect(RzLogotip, &QPushButton::clicked, this, &TFormGl::RzLogotipClick);
  connect(RzGo, &QPushButton::clicked, this, &TFormGl::RzGoClick);
  connect(RzStop, &QPushButton::clicked, this, &TFormGl::RzStopClick);
}

// ---- options ----

// The windows whose controls hold options (each through its binder).
std::vector<QWidget*> TFormGl::OptionWindows() const {
  // Storing and loading both walk this one list, so a new window with options has to be added here
  // and nowhere else.
  return {dialogs_.FormName,    dialogs_.FormSize,    dialogs_.FormFormat,
          dialogs_.FormLogotip, dialogs_.FormWarning, dialogs_.FormWarningLog};
}

// Starts from default options and lets each window's binder write its part; a window without a
// binder is skipped. A value that no control and no chooser supplies keeps its default.
Options TFormGl::CollectOptions() const {
  Options o;
  for (QWidget* w : OptionWindows())
    if (TControlBinder* controls = TControlBinder::Of(w)) controls->Store(o);
  // The paths are the choosers' own: the source edit, the destination chooser and the logo chooser.
  o.SourceFolder = ToUtf8(RzEditInput->text());
  // The folders are stored as UTF-8 text and the logo as a path. SetOptions has to convert each
  // back with the matching function.
  o.DestFolder = ToUtf8(RzSelectFolderDialogPol.SelectedPathName);
  if (dialogs_.FormLogotip) o.LogoFile = ToPath(dialogs_.FormLogotip->OpenPictureDialogLog.FileName);
  return o;
}

// The reverse of CollectOptions, but not for the source: the stored folder becomes just the place
// where the chooser opens, while the files already chosen and the text of the edits stay
// untouched.
void TFormGl::SetOptions(const Options& o) {
  for (QWidget* w : OptionWindows())
    if (TControlBinder* controls = TControlBinder::Of(w)) controls->Load(o);
  RzSelectFolderDialogPol.SelectedPathName = FromUtf8(o.DestFolder);
  OpenPictureDialog1.InitialDir = FromUtf8(o.SourceFolder);
  if (dialogs_.FormLogotip) dialogs_.FormLogotip->OpenPictureDialogLog.FileName = FromPath(o.LogoFile);
}

// ---- the batch's host ----

const Options& TFormGl::GetOptions() {
  // The controls are read afresh at each call. The returned reference is to one shared field, so a
  // reference kept from an earlier call sees the new values too.
  options_ = CollectOptions();
  return options_;
}

// The order of the chooser's list is kept, because subfolders_ is matched to the files by index.
std::vector<std::string> TFormGl::ChosenFiles() {
  std::vector<std::string> files;
  for (const QString& f : OpenPictureDialog1.Files) files.push_back(ToPath(f));
  return files;
}

// Gives the folder for the file at current_file_. For three files with the places "", "a" and
// "a/b", the first goes to the destination itself and the third to its subfolder "a/b". After a
// choice in the file dialog subfolders_ is empty, its size differs from the number of files, and
// everything goes to the destination. The size and range tests must come before the element is
// read.
std::string TFormGl::DestinationFolder() {
  const std::string dest = ToPath(RzSelectFolderDialogPol.SelectedPathName);
  // The places belong to the files chosen with them; a list set otherwise has none.
  if (subfolders_.size() != size_t(OpenPictureDialog1.Files.size()) || current_file_ >= subfolders_.size() ||
      subfolders_[current_file_].empty())
    return dest;
  return MakeSubfolder(dest, subfolders_[current_file_]);
}

void TFormGl::ShowMessage(const std::string& text) { Prompts().Message(this, FromUtf8(text)); }

bool TFormGl::AskYesNo(const std::string& text) { return Prompts().YesNo(this, FromUtf8(text)); }

bool TFormGl::AskReplace(const std::string& path) {
  // The window must know the file before it opens, and its answer may be read only after exec()
  // has returned, which is when the user has dealt with it.
  dialogs_.FormWarning->SetFile(FromPath(path));
  dialogs_.FormWarning->exec();
  return dialogs_.FormWarning->ReplaceAnswer;
}

void TFormGl::ShowLogoSizeNotice() { dialogs_.FormWarningLog->exec(); }
void TFormGl::SetLogoSliderMaximum(LogoSlider slider, int maximum) {
  // The enum becomes a flag: true for X, false for anything else.
  if (dialogs_.FormLogotip) dialogs_.FormLogotip->SetLogoSliderMaximum(slider == LogoSlider::X, maximum);
}

void TFormGl::SetProgress(int percent) { RzProgressBar1->setValue(percent); }

// The name and the early end are taken from the batch's own fields, not from the arguments, so
// this must be called while the batch still holds the values of the file being reported.
void TFormGl::FileDone(size_t, FileOutcome outcome, const std::string&) {
  summary_.FileDone(outcome, batch_.SourceFileName, batch_.SourceEndedEarly);
}

// The batch occupies the window's thread, so a click on Stop or an attempt to close gets through
// only here. Handlers can therefore run while ProcessFiles is still active.
void TFormGl::ProcessMessages() { QCoreApplication::processEvents(); }

// ---- window events ----

void TFormGl::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (event->spontaneous()) return;  // a restore from the task bar is no new showing
  // Centred at the first showing only, so a position the user chose later is kept. This comes
  // after the base class has shown the window, because frameGeometry() can include the frame only
  // then.
  if (!centred_) {
    centred_ = true;
    if (QScreen* s = screen()) {
      QRect r = frameGeometry();
      r.moveCenter(s->availableGeometry().center());
      move(r.topLeft());
    }
  }
  FormShow();
}

// With no batch running, the settings are saved before Closed is emitted, so whoever listens finds
// the saving already done.
void TFormGl::closeEvent(QCloseEvent* event) {
  if (running_) {
    // Closing during a batch: the current file is finished, then the window closes (see RzGoClick).
    close_after_batch_ = true;
    // The request is only noted; the event is refused, and RzGoClick calls close() again when the
    // batch has returned.
    batch_.RequestStop();
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  emit Closed();
}

void TFormGl::FormShow() {
  std::error_code ec;
  std::filesystem::create_directories(SettingsFolder(), ec);  // a failure shows when the settings are saved
  LoadSettings();
}

void TFormGl::FormClose() { SaveSettings(); }

// ---- handlers ----

void TFormGl::SetLogoEnabled(bool enabled) {
  RzLogotip->setEnabled(enabled);
  N13->menuAction()->setEnabled(enabled);
}

void TFormGl::RzBitBtnInputClick() {
  OpenPictureDialog1.Title = QStringLiteral("Выберите файл или файлы для обработки");
  OpenPictureDialog1.Execute(this);
  // Files picked in the dialog have no place in a tree. If the old places stayed, a new list of
  // the same length would pass the size test in DestinationFolder and be written into the former
  // subfolders.
  subfolders_.clear();
  RzEditInput->setText(FolderOf(OpenPictureDialog1.FileName));
  SetLogoEnabled(FirstChosenFileExists());
}

void TFormGl::RzBitBtnOutClick() {
  RzSelectFolderDialogPol.Execute(this);
  // Keeps the edit in step with the chooser: RzGoClick tests the edit, while the batch takes its
  // folder from the chooser.
  RzEditOut->setText(RzSelectFolderDialogPol.SelectedPathName);
}

void TFormGl::RzFormatClick() { dialogs_.FormFormat->exec(); }
void TFormGl::RzNameClick() { dialogs_.FormName->exec(); }
void TFormGl::RzSizeClick() { dialogs_.FormSize->exec(); }

void TFormGl::RzLogotipClick() {
  // Tested again although the button is enabled only for an existing file, since the file may have
  // been moved or deleted in the meantime.
  if (FirstChosenFileExists()) dialogs_.FormLogotip->exec();
}

// Disabling a group box also disables the edit and the browse button inside it. Enabling turns the
// logo button on without a test of its own; a batch starts only if the first chosen file exists,
// and RzLogotipClick looks again.
void TFormGl::SetBatchControlsEnabled(bool enabled) {
  for (QMenu* m : {N1, N2, N3, N4, N13, N5}) m->menuAction()->setEnabled(enabled);
  for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, GroupBox2, RzFormat, RzName, RzSize, RzLogotip})
    w->setEnabled(enabled);
  if (enabled) {
    RzGo->show();
    RzStop->hide();
  } else {
    RzStop->show();
    RzGo->hide();
  }
}

void TFormGl::RzGoClick() {
  // A second start could arrive through the events the batch lets in; it must not enter
  // ProcessFiles while the first is still on the stack.
  if (running_) return;
  if (OpenPictureDialog1.Files.isEmpty() || !FirstChosenFileExists() || RzEditOut->text().isEmpty()) {
    Prompts().Message(this, QStringLiteral("Нет изображений для обработки или не выбрана папка-получатель!"));
    return;
  }
  // Both ticks are cleared at each start, so what the user ticked during one batch does not carry
  // over to the next.
  dialogs_.FormWarning->RzCheckBoxWarning->setChecked(false);
  dialogs_.FormWarningLog->RzCheckBoxWarningLog->setChecked(false);
  SetBatchControlsEnabled(false);
  running_ = true;
  summary_.Start(OpenPictureDialog1.Files.size());
  LabelSummary->clear();

  // A failure that no step handles ends the batch; it is not passed off as success: the user learns which
  // file it stopped at and why.
  QString failure;
  // Emptied so that a failure before the first file is not blamed on the last file of the previous
  // batch; the message below then leaves the name out.
  batch_.SourceFileName.clear();
  try {
    batch_.ProcessFiles();
  } catch (const std::exception& e) {
    failure = FailureText(e, GetOptions());
  } catch (...) {
    failure = QStringLiteral("неизвестная ошибка");
  }

  // This must come before the close() at the end of the handler: with running_ still true,
  // closeEvent would refuse again and the window would stay open.
  running_ = false;
  // The memory kept from file to file goes back to the system while the window waits.
  ReturnFreedMemory();
  SetBatchControlsEnabled(true);
  // The bar shows how far the batch came for a moment, then returns to 0; the line keeps the summary.
  const size_t done = summary_.Written() + summary_.Skipped() + summary_.Failed();
  const size_t files = done + summary_.NotReached();
  // With 10 files, 3 written and 1 failed before a stop, done is 4 and the bar shows 4 * 100 / 10
  // = 40. The test on files prevents a division by zero, and if no file was dealt with the bar is
  // left alone.
  if (done > 0 && files > 0) {
    RzProgressBar1->setValue(static_cast<int>(done * 100 / files));
    QTimer::singleShot(kProgressEndShown, RzProgressBar1, [this] {
      // A new batch may have started within the delay; its progress must not be reset.
      if (!running_) RzProgressBar1->setValue(0);
    });
  }
  LabelSummary->setText(summary_.Text());
  LabelSummary->setToolTip(summary_.Text());
  // Null means that nothing failed. An empty text that is not null would still be reported, so the
  // test is not isEmpty().
  if (!failure.isNull()) {
    const QString file = FromPath(batch_.SourceFileName);
    Prompts().Message(this, file.isEmpty()
                                ? QStringLiteral("Обработка прервана: ") + failure
                                : QStringLiteral("Обработка прервана на файле ") + file + QStringLiteral(":\n") + failure);
  }
  // The flag is cleared before closing so that it cannot act twice. This comes after the summary
  // and the message, so the user sees how the batch ended before the window goes.
  if (close_after_batch_) {
    close_after_batch_ = false;
    close();
  }
}

// Only asks for the stop; RzGoClick restores the controls once ProcessFiles returns.
void TFormGl::RzStopClick() { batch_.RequestStop(); }

void TFormGl::N6Click() { close(); }

void TFormGl::N10Click() { dialogs_.FormAbaut->exec(); }

// The help opens in the desktop's browser; without one, a message says where the file is.
void TFormGl::N11Click() { OpenHelp(this, QCoreApplication::applicationDirPath()); }

// Takes files and folders from a drop or the menu and sorts them by the chooser's own masks. If no
// picture is found, the previous choice stays as it was. Otherwise files and subfolders are
// replaced together, because DestinationFolder pairs them by index.
void TFormGl::ChooseSourceFiles(const QStringList& paths, bool tree) {
  if (running_) return;
  const TSourceFiles sorted = SortSourceFiles(paths, ChooserMasks(OpenPictureDialog1.Filter), tree);
  if (!sorted.Files.isEmpty()) {
    OpenPictureDialog1.Files = sorted.Files;
    OpenPictureDialog1.FileName = sorted.Files.first();
    subfolders_ = sorted.Subfolders;
    // A folder taken with its tree is the source shown; otherwise the first file's folder, as the chooser.
    const QFileInfo only(paths.size() == 1 ? paths.first() : QString());
    // For the single folder "/photos" taken with its tree, the edit shows "/photos", even if the
    // first picture found is "/photos/2020/a.jpg". With several paths the test runs on an empty
    // name, which is no folder, so the first file's folder is shown.
    RzEditInput->setText(tree && only.isDir() ? QDir::cleanPath(only.absoluteFilePath())
                                              : FolderOf(OpenPictureDialog1.FileName));
    SetLogoEnabled(FirstChosenFileExists());
  }
  if (tree) {
    // For a tree the counts appear even if no picture was found, so the user can tell that the
    // folder was searched.
    LabelSummary->setText(QStringLiteral("Выбрано файлов: %1. Пропущено файлов, не являющихся изображениями: %2.")
                              .arg(sorted.Files.size())
                              .arg(sorted.NotPictures));
    LabelSummary->setToolTip(LabelSummary->text());
  }
  // The message comes last, when the window already shows the new choice behind it.
  if (!sorted.LeftOut.isEmpty()) Prompts().Message(this, LeftOutMessage(sorted.LeftOut));
}

void TFormGl::DropSourceFiles(const QStringList& paths) {
  if (running_) return;
  const bool folder = std::any_of(paths.begin(), paths.end(), [](const QString& p) { return QFileInfo(p).isDir(); });
  // The question is asked only if a folder is among the dropped paths; plain files go on with tree
  // false. A "no" still passes the folders along, without their subfolders.
  ChooseSourceFiles(paths, folder && Prompts().YesNo(this, QStringLiteral("Включая вложенные папки?")));
}

void TFormGl::N17Click() {
  SourceFolderDialog.Title = QStringLiteral("Добавить папку");
  SourceFolderDialog.TickText = QStringLiteral("Включая вложенные папки");
  // The first time, the dialog starts from the source shown in the window; later it starts from
  // the folder chosen before.
  if (SourceFolderDialog.SelectedPathName.isEmpty()) SourceFolderDialog.SelectedPathName = RzEditInput->text();
  if (SourceFolderDialog.Execute(this)) ChooseSourceFiles({SourceFolderDialog.SelectedPathName}, SourceFolderDialog.Ticked);
}

namespace {

// The name of a named settings file, asked in Qt's own dialog; empty when cancelled.
QString AskSettingsFile(QWidget* parent, bool save) {
  QFileDialog dialog(parent, save ? QStringLiteral("Сохранить настройки как") : QStringLiteral("Загрузить настройки"));
  dialog.setObjectName(QStringLiteral("SettingsFileDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters({QStringLiteral("Файлы настроек (*.dat)"), QStringLiteral("Все файлы (*)")});
  dialog.setDirectory(FromPath(SettingsFolder().string()));
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "my" is saved as "my.dat".
    dialog.setDefaultSuffix(QStringLiteral("dat"));
  } else {
    // Loading needs a file that is there, so the dialog does not accept a name that does not
    // exist.
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

}  // namespace

void TFormGl::N15Click() {
  const QString file = AskSettingsFile(this, false);
  // A cancelled dialog gives an empty name, and the current options stay as they are.
  if (!file.isEmpty()) LoadSettingsFrom(ToPath(file), true);
}

void TFormGl::N16Click() {
  const QString file = AskSettingsFile(this, true);
  if (!file.isEmpty()) SaveSettingsTo(ToPath(file));
}

void TFormGl::ChooseDestinationFolder(const QString& folder) {
  // Ignored during a batch, since DestinationFolder reads the chooser while the batch runs, and a
  // change would split the output between two folders.
  if (running_ || !QFileInfo(folder).isDir()) return;
  // The path is made absolute and tidy before it is kept: "/a/b/../c/" becomes "/a/c". Chooser and
  // edit are set together, as after a choice in the dialog.
  RzSelectFolderDialogPol.SelectedPathName = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  RzEditOut->setText(RzSelectFolderDialogPol.SelectedPathName);
}

}  // namespace ravlo
