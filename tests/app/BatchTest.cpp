// The main window as the batch's host: Start and Stop, the controls during a run, progress, the questions,
// the running number, failures that end the batch, the overwrite question and closing during a run.
//
// Source files here are small text files named .jpg: each fails to load (with its message), so the batch
// asks whether to go on after every file of a multi-file run, and the scripted answers steer it.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AppTestKit.h"
#include "app/BatchSummary.h"
#include "app/FormLogotip.h"
#include "app/FormWarning.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

const QString kGoOn = QStringLiteral("Продолжить обработку других файлов?");

QString LoadMessage(const QString& path) { return QStringLiteral("Невозможно загрузить файл ") + path + QLatin1Char('!'); }

// What the window shows while a file is under way: the progress and the running number of that file.
struct TFileSeen {
  int percent;
  int seq;
  bool stop_shown;
  bool controls_disabled;
  bool operator==(const TFileSeen&) const = default;
};

}  // namespace

class BatchTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir config_;
  std::unique_ptr<TFormGl> gl_;
  std::unique_ptr<QTemporaryDir> dir_;
  QList<TFileSeen> seen_;
  QList<int> progress_;

  QStringList ChooseFiles(int n) {
    QStringList files;
    for (int i = 1; i <= n; ++i) files << WriteFile(*dir_, QStringLiteral("f%1.jpg").arg(i));
    gl_->OpenPictureDialog1.Files = files;
    gl_->OpenPictureDialog1.FileName = files.first();
    Child<QLineEdit>(gl_.get(), "RzEditOut")->setText(dir_->path());
    gl_->RzSelectFolderDialogPol.SelectedPathName = dir_->path();
    return files;
  }
  QPushButton* Button(const char* name) { return Child<QPushButton>(gl_.get(), name); }
  bool ControlsDisabled() {
    for (const char* m : {"N1", "N2", "N3", "N4", "N13", "N5"})
      if (Child<QMenu>(gl_.get(), m)->menuAction()->isEnabled()) return false;
    for (const char* w : {"GroupBox1", "GroupBox2", "RzFormat", "RzName", "RzSize", "RzLogotip"})
      if (Child<QWidget>(gl_.get(), w)->isEnabled()) return false;
    return true;
  }
  void ExpectIdleWindow() {
    QVERIFY(!Button("RzGo")->isHidden());
    QVERIFY(Button("RzStop")->isHidden());
    for (const char* m : {"N1", "N2", "N3", "N4", "N13", "N5"}) QVERIFY(Child<QMenu>(gl_.get(), m)->menuAction()->isEnabled());
    for (const char* w : {"GroupBox1", "GroupBox2", "RzFormat", "RzName", "RzSize", "RzLogotip"})
      QVERIFY(Child<QWidget>(gl_.get(), w)->isEnabled());
    QVERIFY(!gl_->Running());
    QTRY_COMPARE(Child<QProgressBar>(gl_.get(), "RzProgressBar1")->value(), 0);
  }
  QList<int> Percents() const {
    QList<int> p;
    for (const TFileSeen& s : seen_) p << s.percent;
    return p;
  }
  QList<int> Numbers() const {
    QList<int> p;
    for (const TFileSeen& s : seen_) p << s.seq;
    return p;
  }

 private slots:
  void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }
  void init() {
    gl_ = MakeWindows();
    dir_ = std::make_unique<QTemporaryDir>();
    seen_.clear();
    progress_.clear();
    connect(Child<QProgressBar>(gl_.get(), "RzProgressBar1"), &QProgressBar::valueChanged, this, [this](int v) {
      progress_ << v;
      if (v != 0 && gl_->Running())  // after the batch the bar shows its end for a moment
        seen_ << TFileSeen{v, gl_->Batch().SeqNumber, !Button("RzStop")->isHidden() && Button("RzGo")->isHidden(),
                           ControlsDisabled()};
    });
  }
  void cleanup() {
    gl_.reset();
    dir_.reset();
  }

  // One file that cannot be loaded: its message, no question, the bar back at 0, the window restored.
  void oneFileFailsToLoad() {
    TScriptedPrompts prompts;
    const QStringList files = ChooseFiles(1);
    Button("RzGo")->click();
    QCOMPARE(prompts.messages, QStringList{LoadMessage(files[0])});
    QVERIFY(prompts.questions.isEmpty());
    QCOMPARE(progress_, (QList<int>{100, 0, 100}));  // the file, then the batch's end shown for a moment
    QCOMPARE(seen_, (QList<TFileSeen>{{100, 1, true, true}}));
    QCOMPARE(Child<QLabel>(gl_.get(), "LabelSummary")->text(), QStringLiteral("Записано 0 файлов из 1, с ошибкой 1."));
    ExpectIdleWindow();
  }

  // The summary line's counts and words, as the batch tells the files' outcomes.
  void summaryLine_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<QList<int>>("outcomes");  // FileOutcome values, in file order
    QTest::addColumn<QString>("ended_early");  // the file that ended early, if any
    QTest::addColumn<QString>("line");
    using F = FileOutcome;
    const int w = int(F::Written);
    QTest::newRow("all written") << 3 << QList<int>{w, w, w} << QString() << QStringLiteral("Записано 3 файла.");
    QTest::newRow("one") << 1 << QList<int>{w} << QString() << QStringLiteral("Записано 1 файл.");
    QTest::newRow("eleven") << 11 << QList<int>(11, w) << QString() << QStringLiteral("Записано 11 файлов.");
    QTest::newRow("twenty-one") << 21 << QList<int>(21, w) << QString() << QStringLiteral("Записано 21 файл.");
    QTest::newRow("mixed, stopped")
        << 6 << QList<int>{w, int(F::Kept), int(F::LoadFailed), int(F::Refused), w} << QString()
        << QStringLiteral("Записано 2 файла из 6, пропущено 1, с ошибкой 2, не обработано 1.");
    QTest::newRow("ended early") << 2 << QList<int>{w, w} << QStringLiteral("/in/b.jpg")
                                 << QStringLiteral("Записано 2 файла. Оборваны до конца изображения: b.jpg.");
  }
  void summaryLine() {
    QFETCH(int, files);
    QFETCH(QList<int>, outcomes);
    QFETCH(QString, ended_early);
    QFETCH(QString, line);
    TBatchSummary summary;
    summary.Start(files);
    for (int i = 0; i < outcomes.size(); ++i) {
      const std::string source = i == outcomes.size() - 1 && !ended_early.isEmpty() ? ended_early.toStdString()
                                                                                      : "/in/" + std::to_string(i) + ".jpg";
      summary.FileDone(FileOutcome(outcomes[i]), source, source == ended_early.toStdString());
    }
    QCOMPARE(summary.Text(), line);
  }

  // Three files: after each failed file the question; Yes goes on, No ends the batch before the third.
  void loadQuestionWithThreeFiles() {
    TScriptedPrompts prompts;
    prompts.answers = {true, false};
    const QStringList files = ChooseFiles(3);
    Button("RzGo")->click();
    QCOMPARE(prompts.messages, (QStringList{LoadMessage(files[0]), LoadMessage(files[1])}));
    QCOMPARE(prompts.questions, (QStringList{kGoOn, kGoOn}));
    QCOMPARE(progress_, (QList<int>{33, 0, 66, 0, 66}));
    ExpectIdleWindow();
  }

  // The running number of each file, and the progress 33, 66, 100 while three files run. A file that failed
  // and was skipped after a Yes still uses up its number.
  void numbering_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("sequential") << "RzChPorNumber" << "" << "" << QList<int>{1, 2, 3};
    QTest::newRow("word and number") << "RzChWordAddNumber" << "" << "" << QList<int>{1, 2, 3};
    QTest::newRow("from 7") << "RzWithCifry" << "7" << "" << QList<int>{7, 8, 9};
    QTest::newRow("from -1") << "RzWithCifry" << "-1" << "" << QList<int>{-1, 0, 1};
    QTest::newRow("from 5 by 2") << "RzWithCifryCherez" << "5" << "2" << QList<int>{5, 8, 11};
    QTest::newRow("trumb: stays 1") << "RzAddTrumb" << "" << "" << QList<int>{1, 1, 1};
  }
  void numbering() {
    QFETCH(QString, rule);
    QFETCH(QString, start);
    QFETCH(QString, step);
    QFETCH(QList<int>, numbers);
    TScriptedPrompts prompts;
    Options o = gl_->GetOptions();
    o.RzAddTrumb = false;
    (rule == "RzChPorNumber" ? o.RzChPorNumber
     : rule == "RzChWordAddNumber" ? o.RzChWordAddNumber
     : rule == "RzWithCifry" ? o.RzWithCifry
     : rule == "RzWithCifryCherez" ? o.RzWithCifryCherez
                                   : o.RzAddTrumb) = true;
    o.RzEditAddWordAndCifru = std::string(1, 'w');  // not assigned from a literal, on which GCC 12 -O3 warns falsely
    (rule == "RzWithCifry" ? o.RzEditStartCifry : o.RzEditStartCyfryCherez) = start.toStdString();
    o.RzEditCherez = step.toStdString();
    gl_->SetOptions(o);
    ChooseFiles(3);
    Button("RzGo")->click();
    QCOMPARE(Numbers(), numbers);
    QCOMPARE(Percents(), (QList<int>{33, 66, 100}));
    QCOMPARE(prompts.questions.size(), 3);  // the last file's question is asked too; either answer ends
    ExpectIdleWindow();
  }

  // "С Т О П" during the second of five files: that file finishes, the third is never started.
  void stopDuringSecondOfFive() {
    TScriptedPrompts prompts;
    const QStringList files = ChooseFiles(5);
    connect(Child<QProgressBar>(gl_.get(), "RzProgressBar1"), &QProgressBar::valueChanged, this, [this](int v) {
      // Pressed while the window processes its messages during file 2.
      if (v == 40) QTimer::singleShot(0, Button("RzStop"), &QPushButton::click);
    });
    Button("RzGo")->click();
    QCOMPARE(Percents(), (QList<int>{20, 40}));
    QCOMPARE(prompts.messages, (QStringList{LoadMessage(files[0]), LoadMessage(files[1])}));
    QCOMPARE(gl_->Batch().SourceFileName, files[1].toStdString());
    QVERIFY(seen_[0].stop_shown && seen_[0].controls_disabled);
    ExpectIdleWindow();
  }

  // A failure that escapes the batch (a number field that is no number) ends it, restores the window and
  // tells the user where and why; it is never passed off as a finished batch.
  void failureEndsBatch_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("filesSeen");
    QTest::addColumn<QString>("where");
    QTest::newRow("start field at the beginning") << "_" << "2" << 0 << "";
    QTest::newRow("step field after file 1") << "5" << "." << 1 << "f1.jpg";
  }
  void failureEndsBatch() {
    QFETCH(QString, start);
    QFETCH(QString, step);
    QFETCH(int, filesSeen);
    QFETCH(QString, where);
    TScriptedPrompts prompts;
    Options o = gl_->GetOptions();
    o.RzAddTrumb = false;
    o.RzWithCifryCherez = true;
    o.RzEditStartCyfryCherez = start.toStdString();
    o.RzEditCherez = step.toStdString();
    gl_->SetOptions(o);
    ChooseFiles(3);
    Button("RzGo")->click();
    QCOMPARE(seen_.size(), filesSeen);
    QVERIFY(!prompts.messages.isEmpty());
    const QString last = prompts.messages.last();
    QVERIFY2(last.startsWith(QStringLiteral("Обработка прервана")), qPrintable(last));
    QVERIFY2(where.isEmpty() ? !last.contains(dir_->path()) : last.contains(dir_->filePath(where)), qPrintable(last));
    QVERIFY2(last.endsWith(QStringLiteral("«%1» не является целым числом").arg(filesSeen ? step : start)), qPrintable(last));
    ExpectIdleWindow();
  }

  // A write into a folder removed since it was chosen ends the batch; the window says why in Russian, with
  // the system's reason.
  void writeIntoRemovedFolder() {
    TScriptedPrompts prompts;
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString source = dir_->filePath(QStringLiteral("picture.png"));
    QVERIFY(picture.save(source));
    const QString gone = dir_->filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkdir(gone));
    gl_->OpenPictureDialog1.Files = {source};
    gl_->OpenPictureDialog1.FileName = source;
    Child<QLineEdit>(gl_.get(), "RzEditOut")->setText(gone);
    gl_->RzSelectFolderDialogPol.SelectedPathName = gone;
    QVERIFY(QDir(gone).removeRecursively());
    Button("RzGo")->click();
    QCOMPARE(prompts.messages.size(), 1);
    const QString shown = prompts.messages.first();
    QVERIFY2(shown.startsWith(QStringLiteral("Обработка прервана на файле ") + source + QStringLiteral(":\nне удалось записать файл ") +
                              gone + QLatin1Char('/')),
             qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral(": нет такой папки")), qPrintable(shown));
    ExpectIdleWindow();
  }

  // A word from a settings file that would take the output out of the destination ends the batch; the
  // message says so and names the word field of the rule in force by its caption.
  void wordLeavingTheDestination_data() {
    QTest::addColumn<bool>("replace");  // "Заменять имена словом", else "Добавлять к имени слово"
    QTest::addColumn<QString>("field");
    QTest::newRow("added word") << false << QStringLiteral("«Добавлять к имени слово» (окно «Имя файла при выводе»)");
    QTest::newRow("replacing word") << true << QStringLiteral("«Заменять имена словом» (окно «Имя файла при выводе»)");
  }
  void wordLeavingTheDestination() {
    QFETCH(bool, replace);
    QFETCH(QString, field);
    TScriptedPrompts prompts;
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString source = dir_->filePath(QStringLiteral("picture.png"));
    QVERIFY(picture.save(source));
    gl_->OpenPictureDialog1.Files = {source};
    gl_->OpenPictureDialog1.FileName = source;
    gl_->ChooseDestinationFolder(dir_->path());
    Options o = gl_->GetOptions();
    o.RzAddTrumb = false;
    (replace ? o.RzChWordAddNumber : o.RzAddWord) = true;
    (replace ? o.RzEditAddWordAndCifru : o.RzEditAddWord) = "../escape";
    gl_->SetOptions(o);
    Button("RzGo")->click();
    QCOMPARE(prompts.messages.size(), 1);
    const QString shown = prompts.messages.first();
    QVERIFY2(shown.contains(QStringLiteral("за пределы папки-получателя")) && shown.contains(field), qPrintable(shown));
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("../escape_1.jpg"))));
    ExpectIdleWindow();
  }

  // Start unchecks both "Больше не спрашивать" boxes; the overwrite question returns the answer given in
  // FormWarning, and its box reaches the options.
  void noticesDuringBatch() {
    TScriptedPrompts prompts;
    ChooseFiles(1);
    gl_->Dialogs().FormWarning->RzCheckBoxWarning->setChecked(true);
    gl_->Dialogs().FormWarningLog->RzCheckBoxWarningLog->setChecked(true);
    Button("RzGo")->click();
    QVERIFY(!gl_->GetOptions().RzCheckBoxWarning);
    QVERIFY(!gl_->GetOptions().RzCheckBoxWarningLog);

    for (bool yes : {true, false}) {
      auto modal = OnNextModal([yes](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("FormWarning"));
        Child<QCheckBox>(w, "RzCheckBoxWarning")->setChecked(true);
        Child<QPushButton>(w, yes ? "RzBitBtnYes" : "RzBitBtnNo")->click();
      });
      QCOMPARE(gl_->AskReplace("/tmp/x.jpg"), yes);
      QVERIFY(gl_->GetOptions().RzCheckBoxWarning);
    }
    auto modal = OnNextModal([](QWidget* w) {
      QCOMPARE(w->objectName(), QStringLiteral("FormWarningLog"));
      Child<QCheckBox>(w, "RzCheckBoxWarningLog")->setChecked(true);
      Child<QPushButton>(w, "RzClose")->click();
    });
    gl_->ShowLogoSizeNotice();
    QVERIFY(gl_->GetOptions().RzCheckBoxWarningLog);
  }

  // After a batch the logo button and menu are enabled, whatever the chooser held before.
  void logoEnabledAfterBatch() {
    TScriptedPrompts prompts;
    ChooseFiles(1);
    QVERIFY(!Button("RzLogotip")->isEnabled());
    Button("RzGo")->click();
    QVERIFY(Button("RzLogotip")->isEnabled());
    QVERIFY(Child<QMenu>(gl_.get(), "N13")->menuAction()->isEnabled());
  }

  // Closing the main window during a batch: the current file finishes, the batch ends, then the window
  // closes (settings saved) once.
  void closeDuringBatch() {
    TScriptedPrompts prompts;
    gl_->show();
    const QStringList files = ChooseFiles(3);
    int closed = 0;
    connect(gl_.get(), &TFormGl::Closed, [&closed] { ++closed; });
    connect(Child<QProgressBar>(gl_.get(), "RzProgressBar1"), &QProgressBar::valueChanged, this, [this](int v) {
      if (v == 33) QTimer::singleShot(0, gl_.get(), &QWidget::close);
    });
    Button("RzGo")->click();
    QCOMPARE(Percents(), QList<int>{33});
    QCOMPARE(prompts.messages, QStringList{LoadMessage(files[0])});
    QVERIFY(!gl_->isVisible());
    QCOMPARE(closed, 1);
  }
};

QTEST_MAIN(BatchTest)
#include "BatchTest.moc"
