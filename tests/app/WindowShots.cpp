// Saves a picture of every window (and of each page of the format dialog) into a folder, for a look at the
// layout: window_shots OUTPUT_FOLDER [PICTURE_FOLDER] (the source chooser opened on the folder's first file)
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include "app/FormGl.h"
#include "app/StartUp.h"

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
