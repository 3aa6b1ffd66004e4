// Saves a picture of every window (and of each page of the format dialog) into a folder, for a look at the
// layout: window_shots OUTPUT_FOLDER [PICTURE_FOLDER] (the source chooser opened on the folder's first file)
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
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

// The logo dialog as a user sets up a text logo (the master box ticked, the text page), and the preview
// beside it with that logo stamped on a picture.
void LogoShots(ravlo::TFormGl& gl, const QDir& out) {
  ravlo::TFormLogotip* logo = gl.Dialogs().FormLogotip;
  ravlo::TFormPreview* preview = gl.Dialogs().FormPreview;
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("landscape.png"));
  Landscape().save(picture);
  gl.OpenPictureDialog1.Files = {picture};
  gl.OpenPictureDialog1.FileName = picture;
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
    LogoShots(*gl, out);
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
