// Saves a picture of every window (and of each page of the format dialog) into a folder, for a look at the
// layout: window_shots OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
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
    gl->hide();
    QCoreApplication::quit();
  });
  return QApplication::exec();
}
