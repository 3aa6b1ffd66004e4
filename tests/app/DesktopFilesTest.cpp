// Files from the desktop: command-line files and folders, drops on the main window and on the destination,
// and where the help is looked for.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QDropEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "AppTestKit.h"
#include "app/DesktopFiles.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

QString WritePicture(const QTemporaryDir& dir, const QString& name, const char* format) {
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(Qt::red);
  const QString path = dir.filePath(name);
  if (!img.save(path, format)) qFatal("cannot write %s", qPrintable(path));
  return path;
}

QByteArray PngBytes() {
  QTemporaryDir dir;
  QFile f(WritePicture(dir, QStringLiteral("p.png"), "PNG"));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Sends a drag's enter and drop to a widget as the window system would; true when both were accepted.
bool Drop(QWidget* target, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data.setUrls(urls);
  const QPoint at(5, 5);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  QCoreApplication::processEvents();  // the choice follows once the drop has finished
  return enter.isAccepted() && drop.isAccepted();
}

}  // namespace

class DesktopFilesTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QString masks_filter_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    masks_filter_ = MakeWindows()->OpenPictureDialog1.Filter;
  }

  // Which files are taken, as the chooser's masks and the readers decide.
  void sortsFilesAndFolders() {
    QTemporaryDir d;
    const QString png = WritePicture(d, QStringLiteral("a.png"), "PNG");
    const QString bmp_upper = WritePicture(d, QStringLiteral("b.BMP"), "BMP");
    const QString png_as_jpg = WriteFile(d, QStringLiteral("misnamed.jpg"), PngBytes());  // content decides
    const QString icon = WriteFile(d, QStringLiteral("any.ico"), "icon reader's own");    // its reader decides
    const QString fake_jpg = WriteFile(d, QStringLiteral("fake.jpg"), "not a picture");
    const QString text = WriteFile(d, QStringLiteral("notes.txt"));
    const QString xpm = WriteFile(d, QStringLiteral("x.xpm"), "/* XPM */\n");  // no source reader for it
    const QString missing = d.filePath(QStringLiteral("missing.png"));
    QVERIFY(QDir(d.path()).mkpath(QStringLiteral("folder/inner")));
    QVERIFY(QDir(d.path()).mkpath(QStringLiteral("no pictures")));
    const QString folder = d.filePath(QStringLiteral("folder"));
    QVERIFY(QFile::copy(png, folder + QStringLiteral("/z.png")));
    QVERIFY(QFile::copy(bmp_upper, folder + QStringLiteral("/y.bmp")));
    QVERIFY(QFile::copy(text, folder + QStringLiteral("/readme.txt")));
    QVERIFY(QFile::copy(png, folder + QStringLiteral("/inner/deeper.png")));  // only what is directly inside
    const QString empty_folder = d.filePath(QStringLiteral("no pictures"));

    const TSourceFiles sorted = SortSourceFiles(
        {png, fake_jpg, bmp_upper, text, missing, folder, png_as_jpg, icon, xpm, empty_folder},
        ChooserMasks(masks_filter_));
    QCOMPARE(sorted.Files, (QStringList{png, bmp_upper, folder + QStringLiteral("/y.bmp"),
                                        folder + QStringLiteral("/z.png"), png_as_jpg, icon}));
    QCOMPARE(sorted.LeftOut, (QStringList{fake_jpg, text, missing, xpm, empty_folder}));

    // Relative names are taken from the current folder.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(d.path());
    const TSourceFiles relative = SortSourceFiles({QStringLiteral("a.png"), QStringLiteral("./folder")},
                                                  ChooserMasks(masks_filter_));
    QDir::setCurrent(cwd);
    QCOMPARE(relative.Files.first(), png);
    QCOMPARE(relative.Files.size(), 3);
  }

  // "Добавить папку..." with its tick takes every picture below the folder, in name order across the folders,
  // says in the status line how many other files there were, and the batch writes each output at its place
  // in the tree below the destination. A link back up the tree and a link to a folder outside are not
  // followed. A dropped folder asks the same question; without the tree, only the pictures directly inside.
  void folderWithItsTree() {
    TScriptedPrompts prompts;
    auto gl = MakeWindows();
    QTemporaryDir src, out, outside;
    QVERIFY(QDir(src.path()).mkpath(QStringLiteral("a/b")));
    WritePicture(src, QStringLiteral("top.png"), "PNG");
    WritePicture(src, QStringLiteral("a/b/x.png"), "PNG");
    WritePicture(src, QStringLiteral("a/y.bmp"), "BMP");
    WriteFile(src, QStringLiteral("a/notes.txt"));
    WritePicture(outside, QStringLiteral("far.png"), "PNG");
    QVERIFY(QFile::link(src.path(), src.filePath(QStringLiteral("a/b/loop"))));
    QVERIFY(QFile::link(outside.path(), src.filePath(QStringLiteral("a/away"))));

    auto modal = OnNextModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      QVERIFY(dialog);
      dialog->setDirectory(src.path());
      Child<QCheckBox>(dialog, "FolderTick")->setChecked(true);
      static_cast<QDialog*>(dialog)->accept();
    });
    Child<QAction>(gl.get(), "N17")->trigger();
    QCOMPARE(gl->OpenPictureDialog1.Files,
             (QStringList{src.filePath(QStringLiteral("a/b/x.png")), src.filePath(QStringLiteral("a/y.bmp")),
                          src.filePath(QStringLiteral("top.png"))}));
    QCOMPARE(Child<QLineEdit>(gl.get(), "RzEditInput")->text(), src.path());
    QCOMPARE(Child<QLabel>(gl.get(), "LabelSummary")->text(),
             QStringLiteral("Выбрано файлов: 3. Пропущено файлов, не являющихся изображениями: 1."));
    QCOMPARE(prompts.messages, QStringList());

    gl->ChooseDestinationFolder(out.path());
    gl->RzGoClick();
    QStringList written;
    QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) written << QDir(out.path()).relativeFilePath(it.next());
    written.sort();
    QCOMPARE(written, (QStringList{QStringLiteral("a/b/x_thumb.jpg"), QStringLiteral("a/y_thumb.jpg"),
                                  QStringLiteral("top_thumb.jpg")}));
    QCOMPARE(prompts.messages, QStringList());

    // A drop asks; answered no, the folder gives what is directly inside it and the outputs go to the
    // destination itself.
    prompts.answers = {false};
    gl->DropSourceFiles({src.filePath(QStringLiteral("a"))});
    QCOMPARE(prompts.questions, QStringList{QStringLiteral("Включая вложенные папки?")});
    QCOMPARE(gl->OpenPictureDialog1.Files, QStringList{src.filePath(QStringLiteral("a/y.bmp"))});
    gl->RzGoClick();
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("y_thumb.jpg"))));
  }

  // Files given from outside are chosen as the chooser chooses: its lists, the source edit, the logo button.
  void chooseSourcesLikeTheChooser() {
    TScriptedPrompts prompts;
    auto gl = MakeWindows();
    QTemporaryDir d;
    const QString a = WritePicture(d, QStringLiteral("a.png"), "PNG");
    const QString b = WritePicture(d, QStringLiteral("b.bmp"), "BMP");
    const QString bad = WriteFile(d, QStringLiteral("bad.gif"));
    gl->ChooseSourceFiles({b, bad, a});
    QCOMPARE(gl->OpenPictureDialog1.Files, (QStringList{b, a}));
    QCOMPARE(gl->OpenPictureDialog1.FileName, b);
    QCOMPARE(Child<QLineEdit>(gl.get(), "RzEditInput")->text(), d.path());
    QVERIFY(Child<QPushButton>(gl.get(), "RzLogotip")->isEnabled());
    QVERIFY(Child<QMenu>(gl.get(), "N13")->menuAction()->isEnabled());
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages[0].endsWith(QLatin1Char('\n') + bad));

    // Nothing usable: the earlier choice stays, and the message says why.
    gl->ChooseSourceFiles({bad, d.filePath(QStringLiteral("gone.png"))});
    QCOMPARE(gl->OpenPictureDialog1.Files, (QStringList{b, a}));
    QCOMPARE(prompts.messages.size(), 2);
    QVERIFY(prompts.messages[1].contains(d.filePath(QStringLiteral("gone.png"))));

    // Start then runs on them: with a destination, no "nothing to do" refusal.
    gl->ChooseDestinationFolder(d.path());
    QCOMPARE(Child<QLineEdit>(gl.get(), "RzEditOut")->text(), d.path());
    QCOMPARE(gl->RzSelectFolderDialogPol.SelectedPathName, d.path());
  }

  void longListsAreCut() {
    QStringList many;
    for (int i = 0; i < 25; ++i) many << QStringLiteral("/x/%1.txt").arg(i);
    const QString text = LeftOutMessage(many);
    QVERIFY(text.contains(QStringLiteral("/x/19.txt")));
    QVERIFY(!text.contains(QStringLiteral("/x/20.txt")));
    QVERIFY(text.endsWith(QStringLiteral("... и ещё 5")));
  }

  void drops() {
    TScriptedPrompts prompts;
    auto gl = MakeWindows();
    QTemporaryDir d;
    const QString a = WritePicture(d, QStringLiteral("a.png"), "PNG");
    QVERIFY(QDir(d.path()).mkpath(QStringLiteral("out")));
    const QString out = d.filePath(QStringLiteral("out"));
    auto* edit_out = Child<QLineEdit>(gl.get(), "RzEditOut");

    // Onto the window (and onto the source edit): the pictures become the sources.
    QVERIFY(Drop(gl.get(), {a}));
    QCOMPARE(gl->OpenPictureDialog1.Files, QStringList{a});
    gl->OpenPictureDialog1.Files.clear();
    QVERIFY(Drop(Child<QLineEdit>(gl.get(), "RzEditInput"), {d.path()}));
    QCOMPARE(gl->OpenPictureDialog1.Files, QStringList{a});

    // Onto the destination: one folder is the destination; anything else passes on to the window as sources.
    gl->OpenPictureDialog1.Files.clear();
    QVERIFY(Drop(edit_out, {a}));
    QCOMPARE(edit_out->text(), QString());
    QCOMPARE(gl->OpenPictureDialog1.Files, QStringList{a});
    QVERIFY(Drop(edit_out, {out}));
    QCOMPARE(edit_out->text(), out);
    QCOMPARE(gl->RzSelectFolderDialogPol.SelectedPathName, out);
    QVERIFY(Drop(Child<QGroupBox>(gl.get(), "GroupBox2"), {d.path()}));
    QCOMPARE(edit_out->text(), d.path());
    QCOMPARE(gl->OpenPictureDialog1.Files, QStringList{a});  // the sources stay as they were

    // While the choosers are disabled (a batch runs) nothing is taken.
    Child<QGroupBox>(gl.get(), "GroupBox1")->setEnabled(false);
    Child<QGroupBox>(gl.get(), "GroupBox2")->setEnabled(false);
    gl->OpenPictureDialog1.Files.clear();
    QVERIFY(!Drop(gl.get(), {a}));
    QVERIFY(!Drop(edit_out, {out}));
    QVERIFY(gl->OpenPictureDialog1.Files.isEmpty());
    QCOMPARE(edit_out->text(), d.path());

    // A drag with no local files (text, a web address) is not taken.
    Child<QGroupBox>(gl.get(), "GroupBox1")->setEnabled(true);
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://ravlo.example.org/a.png"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(gl.get(), &enter);
    QVERIFY(!enter.isAccepted());
    QVERIFY(prompts.messages.isEmpty());
  }

  // Beside the executable first, then the installation's data folder; the beside path when neither has it.
  void helpLookup() {
    QTemporaryDir d;
    // The desktop's data folders hold no installed copy during the test.
    qputenv("XDG_DATA_HOME", QFile::encodeName(d.filePath(QStringLiteral("home"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(d.filePath(QStringLiteral("system"))));
    QVERIFY(QDir(d.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(d.path()).mkpath(QStringLiteral("share/ravlo")));
    const QString bin = d.filePath(QStringLiteral("bin"));
    QCOMPARE(FindHelpFile(bin), bin + QStringLiteral("/Help.html"));
    const QString installed = WriteFile(d, QStringLiteral("share/ravlo/Help.html"), "<html></html>");
    QCOMPARE(FindHelpFile(bin), installed);
    const QString beside = WriteFile(d, QStringLiteral("bin/Help.html"), "<html></html>");
    QCOMPARE(FindHelpFile(bin), beside);
  }

  void helpWithoutBrowserSaysWhere() {
    TScriptedPrompts prompts;
    QTemporaryDir d;
    const QString help = WriteFile(d, QStringLiteral("Help.html"), "<html></html>");
    QList<QUrl> opened;
    OpenHelp(nullptr, d.path(), [&](const QUrl& url) {
      opened << url;
      return true;
    });
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(help)});
    QVERIFY(prompts.messages.isEmpty());

    OpenHelp(nullptr, d.path(), [](const QUrl&) { return false; });
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages[0].endsWith(QLatin1Char('\n') + help));
  }
};

QTEST_MAIN(DesktopFilesTest)
#include "DesktopFilesTest.moc"
