// What a user does from end to end: real pictures through the main window's Start button, the files checked
// with independent decoders and compared byte for byte with what `ravlo-batch convert` writes for the same
// options; Stop during a file; the overwrite question on real files.
//
// The sources are small two-colour pictures (left half red, right half blue) made by ImageMagick: a PNG, a
// JPEG (its name in Cyrillic, with a blank) and a BMP of different proportions.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstdlib>
#include <functional>

#include "AppTestKit.h"
#include "app/FormFormat.h"
#include "app/FormWarning.h"
#include "pipeline/SettingsRecord.h"
#include "testkit/TestKit.h"

using namespace ravlo;
using namespace ravlo::test;
namespace fs = std::filesystem;

namespace {

struct TSource {
  const char* name;
  int width, height;
  const char* magick_format;  // ImageMagick's output prefix
};
const TSource kSources[] = {{"a.png", 90, 60, "PNG"}, {"фото b.jpg", 60, 90, "JPG"}, {"c.bmp", 64, 64, "BMP3"}};

QList<QSize> Sizes(QSize a, QSize b, QSize c) { return {a, b, c}; }
const QList<QSize> kDefaultSizes = Sizes({200, 133}, {133, 200}, {200, 200});  // 200 px on the longer side

// One option set, given to the window (its dialogs) and to the command line (flags or a settings file).
struct TCase {
  const char* name;
  const char* ext;
  QList<QSize> sizes;
  const char* decoder;  // "pillow", "magick" or "" (no independent reader on this machine)
  std::function<void(TFormGl&)> window;
  QStringList cli;  // "@settings" stands for --settings with the window's options saved as a settings file
};

void ChangeOptions(TFormGl& gl, const std::function<void(Options&)>& change) {
  Options o = gl.CollectOptions();
  change(o);
  gl.SetOptions(o);
}

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = {
      {"jpg, designed defaults", ".jpg", kDefaultSizes, "magick", [](TFormGl&) {}, {}},
      {"jpg quality 90, lanczos, sharpened, by the controls", ".jpg", kDefaultSizes, "pillow",
       [](TFormGl& gl) {
         QWidget* f = gl.Dialogs().FormFormat;
         Child<QSlider>(f, "RzTrackBarJPG")->setValue(90);
         Child<QComboBox>(f, "RzComboBoxFilter")->setCurrentIndex(5);
         Child<QSlider>(f, "RzChet")->setValue(4);
       },
       {"--set", "RzTrackBarJPG=90", "--set", "RzComboBoxFilter=5", "--set", "RzChet=4"}},
      {"bmp 8 bits, 50 percent", ".bmp", Sizes({45, 30}, {30, 45}, {32, 32}), "magick",
       [](TFormGl& gl) {
         ChangeOptions(gl, [](Options& o) {
           o.FormatPage = kPageBmp;
           o.RzRadioButtonBMP24bits = false;
           o.RzRadioButtonBMP8bits = true;
           o.RzChSizePix = false;
           o.RzChSizeProc = true;
           o.RzEditProc = "50";
         });
       },
       {"--set", "RzPageControl1=1", "--set", "RzRadioButtonBMP8bits=1", "--set", "RzChSizeProc=1", "--set",
        "RzEditProc=50"}},
      {"png level 9, numbered from 5, settings file", ".png", kDefaultSizes, "pillow",
       [](TFormGl& gl) {
         ChangeOptions(gl, [](Options& o) {
           o.FormatPage = kPagePng;
           o.RzTrackBarPNG = 9;
           o.RzAddTrumb = false;
           o.RzWithCifry = true;
           o.RzEditStartCifry = "5";
         });
       },
       {"@settings"}},
      {"gif floyd-steinberg, halftone palette", ".gif", kDefaultSizes, "magick",
       [](TFormGl& gl) {
         ChangeOptions(gl, [](Options& o) {
           o.FormatPage = kPageGif;
           o.RzComboBoxGIFDither = 0;
           o.RzComboBoxGIFReduction = 1;
         });
       },
       {"--format", "gif", "--set", "RzComboBoxGIFDither=0", "--set", "RzComboBoxGIFReduction=1"}},
      {"gif designed defaults", ".gif", kDefaultSizes, "pillow",
       [](TFormGl& gl) { ChangeOptions(gl, [](Options& o) { o.FormatPage = kPageGif; }); }, {"--format", "gif"}},
      {"tif 120x80", ".tif", Sizes({120, 80}, {120, 80}, {120, 80}), "pillow",
       [](TFormGl& gl) {
         ChangeOptions(gl, [](Options& o) {
           o.FormatPage = kPageTif;
           o.RzChSizePix = false;
           o.RzChSizePol = true;
           o.RzEditWith = "120";
           o.RzEditHight = "80";
         });
       },
       {"--format", "tif", "--size", "120x80"}},
      {"jpeg 2000", ".jp2", kDefaultSizes, "pillow",
       [](TFormGl& gl) { ChangeOptions(gl, [](Options& o) { o.FormatPage = kPageJpeg2000; }); }, {"--format", "jp2"}},
      {"tga 16 bits without rle", ".tga", kDefaultSizes, "pillow",
       [](TFormGl& gl) {
         ChangeOptions(gl, [](Options& o) {
           o.FormatPage = kPageTga;
           o.RzRadioButtonTGA24bit = false;
           o.RzRadioButtonTGA16bit = true;
           o.RzCheckBoxTGARLE = false;
         });
       },
       {"--format", "tga", "--bits", "16", "--set", "RzCheckBoxTGARLE=0"}},
      {"pcx", ".pcx", kDefaultSizes, "pillow",
       [](TFormGl& gl) { ChangeOptions(gl, [](Options& o) { o.FormatPage = kPagePcx; }); }, {"--format", "pcx"}},
      {"ico 16 colours", ".ico", Sizes({32, 32}, {32, 32}, {32, 32}), "pillow",
       [](TFormGl& gl) {
         ChangeOptions(gl, [](Options& o) {
           o.FormatPage = kPageIco;
           o.RzRadioButton256Colors = false;
           o.RzRadioButton16Colors = true;
         });
       },
       {"--format", "ico", "--colors", "16"}},
      {"bmp with a small text logo, turned and see-through", ".bmp", kDefaultSizes, "magick",
       [](TFormGl& gl) {
         ChangeOptions(gl, [](Options& o) {
           o.FormatPage = kPageBmp;
           o.RzCheckBoxLogotip = true;
           o.LogoPage = 1;
           o.RzEditTextLogotipa = "Ravlo";
           o.RzComboBoxFontSize = 0;
           o.RzComboBoxStyle = 1;
           o.RzRadioButtonLogNL = false;
           o.RzRadioButtonLogNP = true;
           o.RzTrackBarLogTransparent = 100;
           o.RzTrackBarLogRotate = 30;
           o.RzTrackBarLogX = 5;
         });
       },
       {"--format", "bmp", "--logo-text", "Ravlo", "--logo-font-size", "8", "--logo-style", "bold",
        "--logo-position", "bottom-right", "--logo-transparency", "100", "--logo-rotate", "30", "--logo-offset", "5,0"}},
      {"emf", ".emf", kDefaultSizes, "",
       [](TFormGl& gl) { ChangeOptions(gl, [](Options& o) { o.FormatPage = kPageEmf; }); }, {"--format", "emf"}},
  };
  return cases;
}

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names in a folder, sorted.
QStringList Names(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// Answers each showing of the overwrite question from a script: (Yes?, tick the box?).
class TWarningAnswers : public QObject {
 public:
  explicit TWarningAnswers(QList<std::pair<bool, bool>> script) : script_(std::move(script)) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || w->objectName() != QStringLiteral("FormWarning")) return;
      ++asked;
      const auto [yes, tick] = script_.isEmpty() ? std::pair{false, false} : script_.takeFirst();
      if (tick) Child<QCheckBox>(w, "RzCheckBoxWarning")->setChecked(true);
      Child<QPushButton>(w, yes ? "RzBitBtnYes" : "RzBitBtnNo")->click();
    });
    timer_.start();
  }
  int asked = 0;

 private:
  QTimer timer_;
  QList<std::pair<bool, bool>> script_;
};

}  // namespace

class EndToEndTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir config_;
  QTemporaryDir sources_;
  QStringList files_;
  std::unique_ptr<TFormGl> gl_;
  std::unique_ptr<QTemporaryDir> out_;

  QPushButton* Button(const char* name) { return Child<QPushButton>(gl_.get(), name); }

  // Chooses the files and the destination as the two choosers leave them, then presses Start.
  void RunWindow(const QStringList& files, const QString& dest) {
    gl_->OpenPictureDialog1.Files = files;
    gl_->OpenPictureDialog1.FileName = files.first();
    Child<QLineEdit>(gl_.get(), "RzEditOut")->setText(dest);
    gl_->RzSelectFolderDialogPol.SelectedPathName = dest;
    QTest::mouseClick(Button("RzGo"), Qt::LeftButton);
    QVERIFY(!gl_->Running());
  }
  QString Out(const QString& name) const { return out_->filePath(name); }
  static QString Thumb(const TSource& s, const char* ext) {
    return QString::fromUtf8(s.name).section(QLatin1Char('.'), 0, 0) + QStringLiteral("_thumb") + QLatin1String(ext);
  }

 private slots:
  void initTestCase() {
    if (!HaveTool("/usr/bin/convert") || !HaveTool("/usr/bin/python3")) QSKIP("ImageMagick or Python is missing");
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    for (const TSource& s : kSources) {
      const QString path = sources_.filePath(QString::fromUtf8(s.name));
      const std::string half = std::to_string(s.width / 2) + "x" + std::to_string(s.height);
      const CommandResult r = Run("/usr/bin/convert -size " + half + " xc:red -size " + half +
                                      " xc:blue +append -type TrueColor " + Quote(std::string(s.magick_format) + ":" +
                                                                                  path.toStdString()),
                                  true);
      QVERIFY2(r.exit_code == 0, r.out.c_str());
      files_ << path;
    }
  }
  void init() {
    gl_ = MakeWindows();
    out_ = std::make_unique<QTemporaryDir>();
  }
  void cleanup() {
    gl_.reset();
    out_.reset();
  }

  // Each format: the window writes one file per source under the name rule's name, in the size the size rule
  // gives, readable by another decoder with the colours in place; the command line with the same options
  // writes the same bytes.
  void formats_data() {
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < Cases().size(); ++i) QTest::newRow(Cases()[i].name) << static_cast<int>(i);
  }
  void formats() {
    QFETCH(int, index);
    const TCase& c = Cases()[static_cast<size_t>(index)];
    TScriptedPrompts prompts;
    c.window(*gl_);
    RunWindow(files_, out_->path());
    QCOMPARE(prompts.messages, QStringList{});

    QStringList expected;
    const bool numbered = c.cli == QStringList{"@settings"};
    for (size_t i = 0; i < std::size(kSources); ++i)
      expected << (numbered ? QString::number(5 + static_cast<int>(i)) + QLatin1String(c.ext) : Thumb(kSources[i], c.ext));
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(Names(out_->path()), sorted);

    for (int i = 0; i < expected.size(); ++i) {
      const std::string path = Out(expected[i]).toStdString();
      if (!*c.decoder) continue;
      const Raster r = std::string(c.decoder) == "pillow" ? DecodeWithPillow(path) : DecodeWithImageMagick(path);
      QCOMPARE(QSize(r.width, r.height), c.sizes[i]);
      // Red on the left, blue on the right, well away from the edge between them.
      const auto pixel = [&r](int x) {
        const size_t at = (static_cast<size_t>(r.height / 2) * static_cast<size_t>(r.width) + static_cast<size_t>(x)) * 3;
        return std::array<int, 3>{r.pixels[at], r.pixels[at + 1], r.pixels[at + 2]};
      };
      const auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
        for (int k = 0; k < 3; ++k)
          if (std::abs(got[k] - want[k]) > 40) return false;
        return true;
      };
      QVERIFY2(near(pixel(r.width / 4), {255, 0, 0}), path.c_str());
      QVERIFY2(near(pixel(r.width * 3 / 4), {0, 0, 255}), path.c_str());
    }

    // The command line, in a folder of its own.
    QTemporaryDir cli_out, work;
    std::string args;
    for (const QString& a : c.cli) {
      if (a == "@settings") {
        const std::string settings = work.filePath(QStringLiteral("Settings.dat")).toStdString();
        SaveSettingsFile(settings, gl_->CollectOptions());
        args += " --settings " + Quote(settings);
      } else {
        args += " " + Quote(a.toStdString());
      }
    }
    const QString cli_dir = cli_out.path();
    std::string files;
    for (const QString& f : files_) files += " " + Quote(f.toStdString());
    const CommandResult r = Run(Quote(BatchExe()) + " convert" + args + " --out " + Quote(cli_dir.toStdString()) + files, true);
    QVERIFY2(r.exit_code == 0, r.out.c_str());
    QCOMPARE(Names(cli_dir), sorted);
    for (const QString& name : expected) QVERIFY2(Bytes(Out(name)) == Bytes(cli_dir + QLatin1Char('/') + name), qPrintable(name));
  }

  // "С Т О П" during the second of four files: that file is written, the third and fourth are not.
  void stopDuringSecondFile() {
    TScriptedPrompts prompts;
    const QString d = sources_.filePath(QStringLiteral("d.png"));
    QFile::remove(d);
    QVERIFY(QFile::copy(files_[0], d));
    connect(Child<QProgressBar>(gl_.get(), "RzProgressBar1"), &QProgressBar::valueChanged, this, [this](int v) {
      if (v == 50) QTimer::singleShot(0, Button("RzStop"), [this] { QTest::mouseClick(Button("RzStop"), Qt::LeftButton); });
    });
    RunWindow(files_ + QStringList{d}, out_->path());
    QCOMPARE(prompts.messages, QStringList{});
    QCOMPARE(Names(out_->path()), (QStringList{"a_thumb.jpg", "фото b_thumb.jpg"}));
    QCOMPARE(DecodeWithPillow(Out("фото b_thumb.jpg").toStdString()).width, 133);
  }

  // Every output exists already; the question's answers decide which are replaced. With the box ticked the
  // later files are replaced without a question, whatever the answer that ticked it.
  void overwriteQuestion_data() {
    QTest::addColumn<QList<bool>>("answers");  // yes, tick; yes, tick; ...
    QTest::addColumn<int>("asked");
    QTest::addColumn<QList<bool>>("replaced");
    QTest::newRow("no, yes, no") << QList<bool>{false, false, true, false, false, false} << 3
                                 << QList<bool>{false, true, false};
    QTest::newRow("no and tick") << QList<bool>{false, true} << 1 << QList<bool>{false, true, true};
    QTest::newRow("yes, then yes and tick") << QList<bool>{true, false, true, true} << 2 << QList<bool>{true, true, true};
  }
  void overwriteQuestion() {
    QFETCH(QList<bool>, answers);
    QFETCH(int, asked);
    QFETCH(QList<bool>, replaced);
    TScriptedPrompts prompts;
    const QByteArray old = "an older file";
    for (const TSource& s : kSources) WriteFile(*out_, Thumb(s, ".jpg"), old);
    // The box left ticked by an earlier batch is unchecked by Start.
    gl_->Dialogs().FormWarning->RzCheckBoxWarning->setChecked(true);

    QList<std::pair<bool, bool>> script;
    for (int i = 0; i + 1 < answers.size(); i += 2) script.append({answers[i], answers[i + 1]});
    TWarningAnswers warning(script);
    RunWindow(files_, out_->path());
    QCOMPARE(warning.asked, asked);
    QCOMPARE(prompts.messages, QStringList{});
    for (size_t i = 0; i < std::size(kSources); ++i) {
      const QString path = Out(Thumb(kSources[i], ".jpg"));
      const QByteArray bytes = Bytes(path);
      if (replaced[static_cast<int>(i)])
        QCOMPARE(DecodeWithImageMagick(path.toStdString()).width, kDefaultSizes[static_cast<int>(i)].width());
      else
        QCOMPARE(bytes, old);
    }
  }
};

QTEST_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
