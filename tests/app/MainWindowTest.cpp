// The main window: start-up, layout, the choosers, the menu, Start's checks, the options it reads, help.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include "AppTestKit.h"
#include "app/FormFormat.h"
#include "app/FormLogotip.h"
#include "app/FormPreview.h"
#include "app/FormWarning.h"
#include "app/StartUp.h"
#include "platform/SettingsFolder.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

const QString kNothingToDo = QStringLiteral("Нет изображений для обработки или не выбрана папка-получатель!");

// Chooses files in the open picture dialog that the next modal window is.
std::unique_ptr<QObject> ChooseInDialog(const QString& folder, const QStringList& names) {
  return OnNextModal([folder, names](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    QVERIFY(dialog);
    dialog->setDirectory(folder);
    QStringList quoted;
    for (const QString& n : names) quoted << QLatin1Char('"') + n + QLatin1Char('"');
    // Typed into the file name field, as the user may also do.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(quoted.join(QLatin1Char(' ')));
    static_cast<QDialog*>(dialog)->accept();
  });
}

std::unique_ptr<QObject> CancelNextModal() {
  return OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
}

bool MenuEnabled(TFormGl& gl, const char* name) { return Child<QMenu>(&gl, name)->menuAction()->isEnabled(); }

}  // namespace

class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls << url; }
};

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir config_;
  std::unique_ptr<TFormGl> gl_;

 private slots:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    SetUpApplication(*qApp);  // as the program starts
  }
  void init() { gl_ = MakeWindows(); }
  void cleanup() { gl_.reset(); }

  // Every window exists once, created in order after the main window, and only the main window shows. The
  // preview is the logo dialog's own window (so it takes input beside that modal dialog).
  void startUp() {
    QStringList windows;
    for (QObject* c : gl_->children())
      if (auto* w = qobject_cast<QWidget*>(c); w && w->isWindow()) windows << w->objectName();
    QCOMPARE(windows, (QStringList{"FormFormat", "FormName", "FormSize", "FormAbaut", "FormLogotip", "FormWarning",
                                   "FormWarningLog"}));
    const TDialogs& d = gl_->Dialogs();
    QCOMPARE(d.FormPreview->parentWidget(), d.FormLogotip);
    QVERIFY(d.FormPreview->isWindow());
    QVERIFY(d.FormFormat && d.FormName && d.FormSize && d.FormAbaut && d.FormLogotip && d.FormWarning &&
            d.FormWarningLog && d.FormPreview);

    gl_->show();
    QCOMPARE(gl_->windowTitle(), QStringLiteral("Ravlo v6.0"));
    QCOMPARE(gl_->centralWidget()->size(), QSize(506, 177));
    QCOMPARE(gl_->minimumSize(), gl_->maximumSize());
    QVERIFY(!(gl_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(gl_->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(gl_->font().family(), QStringLiteral("Arial"));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != gl_.get()) QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    // Showing the window makes sure the settings folder exists.
    QVERIFY(QFileInfo(QString::fromStdString(SettingsFolder().string())).isDir());
    QVERIFY(SettingsFolder().string().starts_with(config_.path().toStdString()));

    // Designed state.
    QVERIFY(!Child<QPushButton>(gl_.get(), "RzLogotip")->isEnabled());
    QVERIFY(!MenuEnabled(*gl_, "N13"));
    QVERIFY(Child<QPushButton>(gl_.get(), "RzGo")->isVisible());
    QVERIFY(!Child<QPushButton>(gl_.get(), "RzStop")->isVisible());
    QCOMPARE(Child<QPushButton>(gl_.get(), "RzGo")->geometry(), Child<QPushButton>(gl_.get(), "RzStop")->geometry());
    QCOMPARE(Child<QProgressBar>(gl_.get(), "RzProgressBar1")->text(), QStringLiteral("0%"));
    for (const char* edit : {"RzEditInput", "RzEditOut"}) {
      auto* e = Child<QLineEdit>(gl_.get(), edit);
      QVERIFY(e->isReadOnly());
      QCOMPARE(e->palette().color(QPalette::Base), e->palette().color(QPalette::ToolTipBase));
    }
  }

  // Each menu entry runs its handler: the dialogs open modally.
  void menuEntries_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("window");
    QTest::newRow("N7") << "N7" << "FormFormat";
    QTest::newRow("N8") << "N8" << "FormName";
    QTest::newRow("N9") << "N9" << "FormSize";
    QTest::newRow("N10") << "N10" << "FormAbaut";
    QTest::newRow("N14") << "N14" << "FormLogotip";
  }
  void menuEntries() {
    QFETCH(QString, entry);
    QFETCH(QString, window);
    QTemporaryDir dir;
    gl_->OpenPictureDialog1.Files = {WriteFile(dir, "a.jpg")};
    gl_->OpenPictureDialog1.FileName = gl_->OpenPictureDialog1.Files.first();
    QString opened;
    auto modal = OnNextModal([&opened](QWidget* w) {
      opened = w->objectName();
      w->close();
    });
    Child<QAction>(gl_.get(), entry.toLatin1())->trigger();
    QCOMPARE(opened, window);
  }

  // The logo dialog opens only while the first chosen file exists.
  void logoNeedsFiles() {
    bool opened = false;
    auto modal = OnNextModal([&opened](QWidget* w) {
      opened = true;
      w->close();
    });
    gl_->RzLogotipClick();
    QTest::qWait(30);
    QVERIFY(!opened);
  }

  // The source chooser: choosing fills the source edit and enables the logo; a cancel after that empties
  // the list, keeps the edit and disables the logo, and Start then refuses.
  void sourceChooser() {
    TScriptedPrompts prompts;
    QTemporaryDir dir;
    WriteFile(dir, "b.jpg");
    WriteFile(dir, "a.PNG");
    auto chooser = ChooseInDialog(dir.path(), {"b.jpg", "a.PNG"});
    Child<QPushButton>(gl_.get(), "RzBitBtnInput")->click();
    QCOMPARE(gl_->OpenPictureDialog1.Files, (QStringList{dir.filePath("b.jpg"), dir.filePath("a.PNG")}));
    QCOMPARE(gl_->OpenPictureDialog1.FileName, dir.filePath("b.jpg"));
    QCOMPARE(Child<QLineEdit>(gl_.get(), "RzEditInput")->text(), QDir(dir.path()).absolutePath());
    QVERIFY(Child<QPushButton>(gl_.get(), "RzLogotip")->isEnabled());
    QVERIFY(MenuEnabled(*gl_, "N13"));

    auto cancel = CancelNextModal();
    gl_->RzBitBtnInputClick();
    QVERIFY(gl_->OpenPictureDialog1.Files.isEmpty());
    QCOMPARE(gl_->OpenPictureDialog1.FileName, dir.filePath("b.jpg"));
    QCOMPARE(Child<QLineEdit>(gl_.get(), "RzEditInput")->text(), QDir(dir.path()).absolutePath());
    QVERIFY(!Child<QPushButton>(gl_.get(), "RzLogotip")->isEnabled());
    QVERIFY(!MenuEnabled(*gl_, "N13"));
    Child<QLineEdit>(gl_.get(), "RzEditOut")->setText(dir.path());
    gl_->RzGoClick();
    QCOMPARE(prompts.messages, QStringList{kNothingToDo});
  }

  // The dialog's title, its filter's labels, its preview pane, and extensions matched in any case.
  void sourceChooserFilter() {
    QTemporaryDir dir;
    for (const char* name : {"a.BMP", "b.bmp", "c.JpEg", "d.Jp2", "e.txt", "f.bmp.txt"}) WriteFile(dir, name);
    gl_->OpenPictureDialog1.InitialDir = dir.path();
    QString title;
    QStringList labels, shown;
    bool preview = false;
    auto modal = OnNextModal([&](QWidget* w) {
      auto* dialog = static_cast<QFileDialog*>(w);
      title = dialog->windowTitle();
      preview = dialog->findChild<QWidget*>(QStringLiteral("PicturePreview")) != nullptr;
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      for (int i = 0; types && i < types->count(); ++i) labels << types->itemText(i);
      auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
      QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) > 0);
      QTest::qWait(50);
      for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
        shown << list->model()->index(r, 0, list->rootIndex()).data().toString();
      dialog->reject();
    });
    gl_->RzBitBtnInputClick();
    QCOMPARE(title, QStringLiteral("Выберите файл или файлы для обработки"));
    QVERIFY(preview);
    shown.sort();
    QCOMPARE(shown, (QStringList{"a.BMP", "b.bmp", "c.JpEg", "d.Jp2"}));
    QCOMPARE(labels, (QStringList{"Все поддерживаемые файлы", "Файлы BMP", "Файлы JPG, JPEG", "Файлы GIF",
                                  "Файлы TGA", "Файлы TIF, TIFF", "Файлы PCX", "Файлы PNG", "Файлы PSD, PDD",
                                  "Файлы PSP", "Файлы PCD", "Файлы ICO", "Файлы DDS", "Файлы MNG",
                                  "Файлы JPEG2000"}));
  }

  // The choosers open wide enough for the list's name, size, type and date beside the preview pane, and
  // open again at the size and split the user left them with.
  void choosersSizeAndSplit() {
    QTemporaryDir dir;
    WriteFile(dir, "a-picture-with-a-longer-name-01.jpg", QByteArray(921000, 'x'));  // "899.41 KiB"
    WriteFile(dir, "b.png");
    gl_->OpenPictureDialog1.InitialDir = dir.path();
    QStringList cut;
    bool scrolls = true, beside = false;
    QSize left_at;
    QList<int> split, reopened_split;
    QSize reopened;
    auto first = OnNextModal([&](QWidget* w) {
      auto* tree = Child<QTreeView>(w, "treeView");
      QTRY_COMPARE(tree->model()->rowCount(tree->rootIndex()), 2);
      QTest::qWait(100);  // the columns follow their contents
      const QAbstractItemView* view = tree;
      for (int c = 0; c < 4; ++c)
        if (tree->columnWidth(c) < view->sizeHintForColumn(c)) cut << tree->model()->headerData(c, Qt::Horizontal).toString();
      scrolls = tree->horizontalScrollBar()->isVisible();
      const QWidget* preview = Child<QWidget>(w, "PicturePreview");
      beside = preview->isVisible() && preview->mapTo(w, QPoint(0, 0)).x() >= tree->mapTo(w, QPoint(tree->width(), 0)).x();
      w->resize(w->width() + 60, w->height() + 40);
      auto* splitter = Child<QSplitter>(w, "splitter");
      splitter->setSizes({220, splitter->width() - 220});
      left_at = w->size();
      split = splitter->sizes();
      static_cast<QDialog*>(w)->reject();
    });
    gl_->RzBitBtnInputClick();
    QCOMPARE(cut, QStringList());
    QVERIFY(!scrolls);
    QVERIFY(beside);
    auto again = OnNextModal([&](QWidget* w) {
      reopened = w->size();
      reopened_split = Child<QSplitter>(w, "splitter")->sizes();
      static_cast<QDialog*>(w)->reject();
    });
    gl_->RzBitBtnInputClick();
    QCOMPARE(reopened, left_at);
    QCOMPARE(reopened_split, split);
  }

  // After a restart the folder chooser holds the stored folder but the edit is empty: Start refuses until the
  // destination button is pressed, and pressing it and cancelling is enough.
  void destinationChooser() {
    TScriptedPrompts prompts;
    QTemporaryDir dir, out;
    Options stored;
    stored.DestFolder = out.path().toStdString();
    gl_->SetOptions(stored);
    gl_->OpenPictureDialog1.Files = {WriteFile(dir, "a.jpg")};
    gl_->OpenPictureDialog1.FileName = gl_->OpenPictureDialog1.Files.first();
    auto* edit = Child<QLineEdit>(gl_.get(), "RzEditOut");
    QVERIFY(edit->text().isEmpty());
    gl_->RzGoClick();
    QCOMPARE(prompts.messages, QStringList{kNothingToDo});

    auto chooser = CancelNextModal();
    Child<QPushButton>(gl_.get(), "RzBitBtnOut")->click();
    QCOMPARE(edit->text(), out.path());
    QCOMPARE(gl_->DestinationFolder(), out.path().toStdString());

    // Choosing another folder.
    const QString sub = QDir(out.path()).filePath(QStringLiteral("готово"));
    QVERIFY(QDir().mkdir(sub));
    auto modal = OnNextModal([sub](QWidget* w) {
      auto* dialog = static_cast<QFileDialog*>(w);
      dialog->setDirectory(sub);
      static_cast<QDialog*>(dialog)->accept();
    });
    gl_->RzBitBtnOutClick();
    QCOMPARE(edit->text(), sub);
    QCOMPARE(gl_->GetOptions().DestFolder, sub.toStdString());
  }

  // Start refuses without files, with a deleted first file, or without a destination; nothing else changes.
  void startRefusal_data() {
    QTest::addColumn<bool>("files");
    QTest::addColumn<bool>("deleteFirst");
    QTest::addColumn<bool>("destination");
    QTest::newRow("no files") << false << false << true;
    QTest::newRow("first file deleted") << true << true << true;
    QTest::newRow("no destination") << true << false << false;
  }
  void startRefusal() {
    QFETCH(bool, files);
    QFETCH(bool, deleteFirst);
    QFETCH(bool, destination);
    TScriptedPrompts prompts;
    QTemporaryDir dir;
    if (files) {
      gl_->OpenPictureDialog1.Files = {WriteFile(dir, "1.jpg"), WriteFile(dir, "2.jpg")};
      gl_->OpenPictureDialog1.FileName = gl_->OpenPictureDialog1.Files.first();
    }
    if (deleteFirst) QVERIFY(QFile::remove(gl_->OpenPictureDialog1.FileName));
    if (destination) Child<QLineEdit>(gl_.get(), "RzEditOut")->setText(dir.path());
    auto* warning = gl_->Dialogs().FormWarning->RzCheckBoxWarning;
    warning->setChecked(true);
    auto* progress = Child<QProgressBar>(gl_.get(), "RzProgressBar1");
    QList<int> values;
    connect(progress, &QProgressBar::valueChanged, [&values](int v) { values << v; });
    Child<QPushButton>(gl_.get(), "RzGo")->click();
    QCOMPARE(prompts.messages, QStringList{kNothingToDo});
    QVERIFY(values.isEmpty());
    QVERIFY(warning->isChecked());  // the batch did not begin
  }

  // Every option the windows hold goes out exactly as it came in.
  void optionsRoundTrip() {
    Options o;
    o.RzNoChSize = false; o.RzChSizePix = false; o.RzChSizeMm = true;
    o.RzEditPix = "1"; o.RzEditProc = "2"; o.RzEditSm = "3"; o.RzEditMm = "4"; o.RzEditWith = "5"; o.RzEditHight = "6";
    o.RzAddTrumb = false; o.RzWithCifryCherez = true;
    o.RzEditStartCifry = "-7"; o.RzEditStartCyfryCherez = "8"; o.RzEditCherez = "9";
    o.RzEditAddWord = "слово"; o.RzEditAddWordAndCifru = "word_2";
    o.FormatPage = kPageTga; o.RzComboBoxFilter = 5; o.RzChet = 12; o.RzTrackBarJPG = 33;
    o.RzRadioButtonBMP24bits = false; o.RzRadioButtonBMP4bits = true;
    o.RzTrackBarPNG = 9;
    o.RzRadioButtonTGA24bit = false; o.RzRadioButtonTGA16bit = true; o.RzCheckBoxTGARLE = false;
    o.RzRadioButton256Colors = false; o.RzRadioButton16Colors = true;
    o.RzComboBoxGIFCompr = 1; o.RzComboBoxGIFDither = 0; o.RzComboBoxGIFReduction = 3;
    o.DestFolder = "/tmp/out";
    o.LogoFile = "/tmp/logo.png"; o.RzCheckBoxLogotip = true; o.LogoPage = 0; o.RzEditTextLogotipa = "Ravlo";
    o.RzCheckBoxWarning = true; o.RzCheckBoxWarningLog = true;
    gl_->SetOptions(o);
    Options back = gl_->GetOptions();
    QCOMPARE(back.SourceFolder, std::string());  // the source edit changes only through the chooser
    QCOMPARE(gl_->OpenPictureDialog1.InitialDir, QString());
    back.SourceFolder = o.SourceFolder;
    QVERIFY(back == o);

    // The filter list goes back to its designed state ("Без фильтра", no entry).
    o.RzComboBoxFilter = -1;
    gl_->SetOptions(o);
    auto* filter = Child<QComboBox>(gl_->Dialogs().FormFormat, "RzComboBoxFilter");
    QCOMPARE(filter->currentText(), QStringLiteral("Без фильтра"));
    QCOMPARE(gl_->GetOptions().RzComboBoxFilter, -1);
  }

  // "Помощь..." hands the HTML help to the desktop; the build puts it beside the program.
  void help() {
    TUrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
    Child<QAction>(gl_.get(), "N11")->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(recorder.urls.size(), 1);
    QCOMPARE(QFileInfo(recorder.urls[0].toLocalFile()).fileName(), QStringLiteral("Help.html"));
    QVERIFY(QFileInfo(QStringLiteral(RAVLO_APP_DIR "/Help.html")).isFile());
  }

  // The windows' face and size also in the menus, the message boxes and the file choosers.
  void oneFace() {
    auto windowsFace = [](const QFont& f) { return f.family() == QLatin1String("Arial") && f.pixelSize() == 11; };
    QVERIFY(windowsFace(gl_->font()));
    QVERIFY(windowsFace(Child<QMenu>(gl_.get(), "N5")->font()));
    QFont box, box_text, chooser;
    {
      auto answer = OnNextModal([&](QWidget* w) {
        box = w->font();
        box_text = Child<QLabel>(w, "qt_msgbox_label")->font();
        static_cast<QDialog*>(w)->accept();
      });
      Prompts().Message(gl_.get(), QStringLiteral("Проверка"));
    }
    {
      auto cancel = OnNextModal([&](QWidget* w) {
        chooser = w->font();
        static_cast<QDialog*>(w)->reject();
      });
      gl_->RzBitBtnOutClick();
    }
    QVERIFY(windowsFace(box));
    QVERIFY(windowsFace(box_text));
    QVERIFY(windowsFace(chooser));
  }

  void exitEntryCloses() {
    gl_->show();
    int closed = 0;
    connect(gl_.get(), &TFormGl::Closed, [&closed] { ++closed; });
    Child<QAction>(gl_.get(), "N6")->trigger();
    QVERIFY(!gl_->isVisible());
    QCOMPARE(closed, 1);
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
