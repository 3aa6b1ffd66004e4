// The settings file as the main window reads it when first shown and writes it when it closes.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include "AppTestKit.h"
#include "platform/SettingsFolder.h"
#include "pipeline/SettingsRecord.h"

using namespace ravlo;
using namespace ravlo::test;

class SettingsFileTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> config_;

  QString SettingsFile() const { return config_->path() + QStringLiteral("/RVL/Settings.dat"); }

  // One run of the program: the window shown, then closed.
  static Options Run(const std::function<void(TFormGl&)>& during = {}) {
    auto gl = MakeWindows();
    gl->show();
    const Options seen = gl->GetOptions();
    if (during) during(*gl);
    gl->close();
    return seen;
  }

 private slots:
  void init() {
    config_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
  }

  // A first run creates the folder and, at close, one whole record; the next run gets every value back but
  // the logo offsets and the destination edit, with long texts cut to their capacity.
  void restartKeepsTheControls() {
    TScriptedPrompts prompts;
    Options changed;
    changed.FormatPage = 2;  // PNG
    changed.RzComboBoxFilter = 4;
    changed.RzChet = 7;
    changed.RzEditAddWord = "имя";
    changed.RzEditTextLogotipa = std::string(300, 'x');
    changed.DestFolder = "/" + std::string(299, 'd');
    changed.RzTrackBarLogX = 40;
    changed.RzTrackBarLogY = 30;
    const Options first = Run([&](TFormGl& gl) {
      QVERIFY(QFileInfo(config_->path() + QStringLiteral("/RVL")).isDir());
      QVERIFY(!QFileInfo::exists(SettingsFile()));
      gl.SetOptions(changed);
      Child<QLineEdit>(&gl, "RzEditOut")->setText(QStringLiteral("/tmp"));
    });
    QVERIFY(first == Options{});

    QFile file(SettingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), 1976);
    QCOMPARE(bytes[592], char(2));

    auto gl = MakeWindows();
    gl->show();
    const Options back = gl->GetOptions();
    QCOMPARE(back.FormatPage, 2);
    QCOMPARE(back.RzComboBoxFilter, 4);
    QCOMPARE(back.RzChet, 7);
    QCOMPARE(back.RzEditAddWord, std::string("имя"));
    QCOMPARE(back.RzEditTextLogotipa, std::string(255, 'x'));
    QCOMPARE(back.DestFolder, changed.DestFolder.substr(0, 255));
    QCOMPARE(back.RzTrackBarLogX, 0);
    QCOMPARE(back.RzTrackBarLogY, 0);
    QVERIFY(Child<QLineEdit>(gl.get(), "RzEditOut")->text().isEmpty());
    QCOMPARE(prompts.messages, QStringList());
  }

  // A longer file gives its first record; the next save writes exactly one.
  void longerFileGivesItsFirstRecord() {
    TScriptedPrompts prompts;
    Options stored;
    stored.RzTrackBarJPG = 42;
    const SettingsRecord record = EncodeSettings(stored);
    QDir().mkpath(config_->path() + QStringLiteral("/RVL"));
    QFile file(SettingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(record.data()), qint64(record.size()));
    file.write(QByteArray(100, '\x7f'));
    file.close();
    QCOMPARE(Run().RzTrackBarJPG, 42);
    QCOMPARE(QFileInfo(SettingsFile()).size(), 1976);
    QCOMPARE(prompts.messages, QStringList());
  }

  // A file that cannot be read leaves the defaults and says so once; the save at close replaces a short
  // file with a whole record.
  void damagedFileLeavesTheDefaults() {
    TScriptedPrompts prompts;
    QDir().mkpath(config_->path() + QStringLiteral("/RVL"));
    QFile file(SettingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, '\x01'));
    file.close();
    QVERIFY(Run() == Options{});
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages[0].contains(QStringLiteral("короче одной записи")));
    QCOMPARE(QFileInfo(SettingsFile()).size(), 1976);
  }

  // Texts the file cannot hold, both ways, are told by their fields' captions: a damaged record's font name
  // (the unassigned byte 0x98) goes back to its default when read; a source folder with a star in its name
  // is saved empty.
  void textsTheFileCannotHold() {
    TScriptedPrompts prompts;
    SettingsRecord record = EncodeSettings(Options{});
    const ControlBinding* font = FindControl("RzFontComboBoxFont");
    record[font->offset] = 3;
    record[font->offset + 1] = 'A';
    record[font->offset + 2] = 0x98;
    record[font->offset + 3] = 'B';
    QDir().mkpath(config_->path() + QStringLiteral("/RVL"));
    QFile file(SettingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(record.data()), qint64(record.size()));
    file.close();
    const Options seen = Run([](TFormGl& gl) {
      Options o = gl.GetOptions();
      o.SourceFolder = "/tmp/Иван ★";
      gl.SetOptions(o);
      Child<QLineEdit>(&gl, "RzEditInput")->setText(QStringLiteral("/tmp/Иван ★"));
    });
    QCOMPARE(seen.RzFontComboBoxFont, Options{}.RzFontComboBoxFont);
    QCOMPARE(prompts.messages.size(), 2);
    QVERIFY2(prompts.messages[0].contains(QStringLiteral("поле «Шрифт» (окно «Логотип»)")), qPrintable(prompts.messages[0]));
    QVERIFY2(prompts.messages[1].startsWith(QStringLiteral("Поле «Папка/Файл источник»")), qPrintable(prompts.messages[1]));
    for (const QString& m : prompts.messages) QVERIFY2(!m.contains(QStringLiteral("Rz")), qPrintable(m));
  }

  // "Сохранить настройки как..." writes the record under the name typed; "Загрузить настройки..." puts it back
  // into the dialogs but keeps the destination chosen in this session. A damaged preset is told as the
  // settings file's damage is and puts the defaults back.
  void presetRoundTrip() {
    TScriptedPrompts prompts;
    QTemporaryDir presets;
    auto gl = MakeWindows();
    gl->show();
    const auto choose = [&](const char* entry, const QString& name) {
      auto modal = OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        dialog->setDirectory(presets.path());
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        static_cast<QDialog*>(dialog)->accept();
      });
      Child<QAction>(gl.get(), entry)->trigger();
    };
    Options saved;
    saved.FormatPage = 2;
    saved.RzChet = 7;
    saved.RzEditAddWord = "эскиз";
    saved.RzTrackBarJPG = 42;
    saved.DestFolder = "/tmp/из пресета";
    gl->SetOptions(saved);
    choose("N16", QStringLiteral("мой"));  // the extension is added
    const QString file = presets.filePath(QStringLiteral("мой.dat"));
    QCOMPARE(QFileInfo(file).size(), 1976);
    QVERIFY(LoadSettingsFile(file.toStdString()).options == saved);

    gl->SetOptions(Options{});
    gl->ChooseDestinationFolder(presets.path());
    choose("N15", file);
    Options expected = saved;
    expected.DestFolder = presets.path().toStdString();
    QVERIFY(gl->GetOptions() == expected);
    QCOMPARE(prompts.messages, QStringList());

    QFile damaged(presets.filePath(QStringLiteral("short.dat")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(100, '\x01'));
    damaged.close();
    choose("N15", damaged.fileName());
    expected = Options{};
    expected.DestFolder = presets.path().toStdString();
    QVERIFY(gl->GetOptions() == expected);
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages[0].contains(QStringLiteral("короче одной записи")));
    gl->close();
  }

  // A settings place that cannot be written: the close says so and the window still closes.
  void failedSaveStillCloses() {
    TScriptedPrompts prompts;
    QFile blocker(config_->path() + QStringLiteral("/RVL"));  // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto gl = MakeWindows();
    gl->show();
    QVERIFY(gl->close());
    QVERIFY(!gl->isVisible());
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages[0].startsWith(QStringLiteral("Не удалось сохранить настройки")));
  }
};

QTEST_MAIN(SettingsFileTest)
#include "SettingsFileTest.moc"
