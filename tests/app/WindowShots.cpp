// Saves a picture of every window (and of each page of the format dialog) into a folder, for a look at the
// layout: window_shots OUTPUT_FOLDER [PICTURE_FOLDER] (the source chooser opened on the folder's first file).
// Under a window manager the Screen-*.png pictures show the whole screen, frames and stacking included.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QScreen>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "app/ColorList.h"
#include "app/FormGl.h"
#include "app/FormLogotip.h"
#include "app/FormPreview.h"
#include "app/FormWarning.h"
#include "app/Prompts.h"
#include "app/StartUp.h"

namespace {

// A drawn landscape for the preview: sky, sun and two hills, 836 x 627.
QImage Landscape() {
  QImage image(836, 627, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 420);
  sky.setColorAt(0, QColor(70, 130, 200));
  sky.setColorAt(1, QColor(250, 200, 150));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 235, 170));
  p.drawEllipse(QPointF(600, 250), 55, 55);
  QPainterPath far, near;
  far.moveTo(0, 420);
  far.cubicTo(200, 300, 420, 330, 836, 390);
  far.lineTo(836, 627);
  far.lineTo(0, 627);
  p.setBrush(QColor(90, 120, 110));
  p.drawPath(far);
  near.moveTo(0, 520);
  near.cubicTo(300, 420, 560, 470, 836, 500);
  near.lineTo(836, 627);
  near.lineTo(0, 627);
  p.setBrush(QColor(60, 100, 60));
  p.drawPath(near);
  return image;
}

// Lets the window manager map, frame and stack what was shown.
void Settle(int ms = 400) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void ScreenShot(const QDir& out, const QString& name) {
  Settle();
  QGuiApplication::primaryScreen()->grabWindow(0).save(out.filePath(QStringLiteral("Screen-") + name + QStringLiteral(".png")));
}

// Messages and questions answered at once (Yes), so that a batch runs through.
class TQuietPrompts final : public ravlo::TPrompts {
 public:
  void Message(QWidget*, const QString&) override {}
  bool YesNo(QWidget*, const QString&) override { return true; }
};

// A batch of four pictures, one of them not a picture: the summary line after it.
void BatchShot(ravlo::TFormGl& gl, const QDir& out) {
  QTemporaryDir dir;
  QStringList files;
  for (int i = 1; i <= 3; ++i) {
    files << dir.filePath(QStringLiteral("photo-%1.png").arg(i));
    Landscape().scaled(200, 150).save(files.last());
  }
  files << dir.filePath(QStringLiteral("notes.png"));
  QFile broken(files.last());
  if (broken.open(QIODevice::WriteOnly)) broken.write("not a picture");
  broken.close();
  QDir(dir.path()).mkdir(QStringLiteral("out"));
  TQuietPrompts quiet;
  ravlo::SetPrompts(&quiet);
  gl.ChooseSourceFiles(files);
  gl.ChooseDestinationFolder(dir.filePath(QStringLiteral("out")));
  // During the batch: the fields and buttons unavailable.
  QTimer::singleShot(0, &gl, [&gl, &out] { gl.grab().save(out.filePath(QStringLiteral("FormGl-running.png"))); });
  gl.findChild<QPushButton*>(QStringLiteral("RzGo"))->click();
  QCoreApplication::processEvents();
  gl.grab().save(out.filePath(QStringLiteral("FormGl-summary.png")));
  ScreenShot(out, QStringLiteral("FormGl-summary"));
  // The overwrite question for the second run's first file.
  QTimer::singleShot(600, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      w->grab().save(out.filePath(QStringLiteral("FormWarning-file.png")));
      ScreenShot(out, QStringLiteral("FormWarning-file"));
      static_cast<QDialog*>(w)->reject();
    }
  });
  gl.AskReplace(files.first().toStdString());
  ravlo::SetPrompts(nullptr);
  gl.OpenPictureDialog1.Files.clear();
}

// The drawn landscape saved in dir and chosen as the only source.
void ChooseLandscape(ravlo::TFormGl& gl, const QTemporaryDir& dir) {
  const QString picture = dir.filePath(QStringLiteral("landscape.png"));
  Landscape().save(picture);
  gl.OpenPictureDialog1.Files = {picture};
  gl.OpenPictureDialog1.FileName = picture;
}

// The logo dialog run modally as the main window runs it, with the preview beside it: the preview stays
// above the main window after a click in the dialog, and the strip on the right leaves only Y available.
void ModalLogoShots(ravlo::TFormGl& gl, const QDir& out) {
  ravlo::TFormLogotip* logo = gl.Dialogs().FormLogotip;
  ravlo::TFormPreview* preview = gl.Dialogs().FormPreview;
  QTemporaryDir dir;
  ChooseLandscape(gl, dir);
  QTimer::singleShot(300, [&] {
    if (!logo->RzPreView->isChecked()) logo->RzPreView->click();
    Settle();
    logo->activateWindow();
    logo->raise();
    ScreenShot(out, QStringLiteral("preview-beside-dialog"));
    // The dialog moved aside: the preview's whole title, and the preview above the main window.
    logo->move(logo->screen()->availableGeometry().right() - logo->frameGeometry().width(), logo->y());
    logo->activateWindow();
    ScreenShot(out, QStringLiteral("preview-title"));
    logo->RzCheckBoxLogoOutImage->click();
    logo->RzRadioButtonOutImageRight->click();
    ScreenShot(out, QStringLiteral("strip-right"));
    logo->grab().save(out.filePath(QStringLiteral("FormLogotip-strip-right.png")));
    logo->RzCheckBoxLogoOutImage->click();
    preview->close();
    Settle();
    logo->RzClose->click();
  });
  gl.RzLogotipClick();
}

// The logo dialog as a user sets up a text logo (the master box ticked, the text page), and the preview
// beside it with that logo stamped on a picture.
void LogoShots(ravlo::TFormGl& gl, const QDir& out) {
  ravlo::TFormLogotip* logo = gl.Dialogs().FormLogotip;
  ravlo::TFormPreview* preview = gl.Dialogs().FormPreview;
  QTemporaryDir dir;
  ChooseLandscape(gl, dir);
  logo->show();
  logo->RzPageControl1->setCurrentIndex(1);
  if (!logo->RzCheckBoxLogotip->isChecked()) logo->RzCheckBoxLogotip->click();
  logo->RzEditTextLogotipa->setText(QStringLiteral("Ravlo"));
  logo->RzComboBoxFontSize->setCurrentIndex(logo->RzComboBoxFontSize->findText(QStringLiteral("36")));
  logo->RzColorComboBoxColor->setCurrentIndex(12);  // yellow (white text would be keyed out)
  logo->RzRadioButtonLogNP->click();
  logo->RzTrackBarLogX->setValue(20);
  logo->RzTrackBarLogY->setValue(16);
  logo->RzTrackBarLogTransparent->setValue(90);
  QCoreApplication::processEvents();
  logo->grab().save(out.filePath(QStringLiteral("FormLogotip-logo.png")));
  logo->RzPreView->click();
  QCoreApplication::processEvents();
  preview->grab().save(out.filePath(QStringLiteral("FormPreview-logo.png")));
  preview->close();
  logo->hide();
}

}  // namespace

int main(int argc, char** argv) {
  ravlo::SetRussianLocale();
  QApplication app(argc, argv);
  ravlo::SetUpApplication(app);
  if (argc < 2) {
    qWarning("usage: window_shots OUTPUT_FOLDER");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  std::unique_ptr<ravlo::TFormGl> gl = ravlo::CreateWindows();
  gl->show();
  QTimer::singleShot(300, [&] {
    gl->grab().save(out.filePath(QStringLiteral("FormGl.png")));
    for (QObject* c : gl->children()) {
      auto* w = qobject_cast<QWidget*>(c);
      if (!w || !w->isWindow()) continue;
      w->show();
      QCoreApplication::processEvents();
      if (auto* pages = w->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"))) {
        for (int i = 0; i < pages->count(); ++i) {
          pages->setCurrentIndex(i);
          w->grab().save(out.filePath(w->objectName() + QLatin1Char('-') + pages->tabText(i) + QStringLiteral(".png")));
        }
        pages->setCurrentIndex(0);
      } else {
        w->grab().save(out.filePath(w->objectName() + QStringLiteral(".png")));
      }
      w->hide();
    }
    for (QObject* c : gl->children()) {
      auto* w = qobject_cast<QWidget*>(c);
      if (!w || !w->isWindow() || w == gl->Dialogs().FormPreview) continue;
      w->show();
      ScreenShot(out, w->objectName());
      w->hide();
    }
    LogoShots(*gl, out);
    ModalLogoShots(*gl, out);
    BatchShot(*gl, out);
    if (argc > 2) {
      const QDir pictures(QString::fromLocal8Bit(argv[2]));
      const QStringList names = pictures.entryList(QDir::Files, QDir::Name);
      gl->OpenPictureDialog1.InitialDir = pictures.absolutePath();
      QTimer::singleShot(1500, [&, names, pictures] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // The first file made current, as a click on it does.
        for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
          if (!view->isVisible() || view->objectName() == QLatin1String("sidebar")) continue;
          view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
        }
        QTimer::singleShot(800, [dialog, &out, names] {
          dialog->grab().save(out.filePath(QStringLiteral("OpenPictureDialog1.png")));
          if (!names.isEmpty())
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(names.first());
          static_cast<QDialog*>(dialog)->accept();
          if (dialog->isVisible()) dialog->reject();
        });
      });
      gl->RzBitBtnInputClick();
      // The destination chooser, cancelled on the folder it already holds.
      gl->RzSelectFolderDialogPol.SelectedPathName = pictures.absolutePath();
      QTimer::singleShot(1000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
      });
      gl->RzBitBtnOutClick();
      gl->grab().save(out.filePath(QStringLiteral("FormGl-chosen.png")));
    }
    // The batch's resize question, as a message box.
    QTimer::singleShot(500, [&out] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        box->grab().save(out.filePath(QStringLiteral("Question.png")));
        box->close();
      }
    });
    gl->AskYesNo("Ошибка изменения размера файла /tmp/a.jpg! \rПродолжить обработку других файлов?");
    gl->hide();
    QCoreApplication::quit();
  });
  return QApplication::exec();
}
