// Ravlo: the desktop program. Files and folders named on the command line (what the desktop's "Open with"
// passes) start the program with them chosen as sources.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "app/FormGl.h"
#include "app/StartUp.h"

int main(int argc, char** argv) {
  ravlo::SetRussianLocale();
  QApplication app(argc, argv);
  ravlo::SetUpApplication(app);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Пакетное преобразование изображений."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("files"),
                               QStringLiteral("Изображения или папки с ними, выбираемые для обработки."),
                               QStringLiteral("[ФАЙЛ|ПАПКА...]"));
  parser.process(app);

  std::unique_ptr<ravlo::TFormGl> form_gl = ravlo::CreateWindows();
  QObject::connect(form_gl.get(), &ravlo::TFormGl::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
  form_gl->show();
  const QStringList files = parser.positionalArguments();
  if (!files.isEmpty()) {
    // Once the window is up, so that a message about files left out has it as owner.
    ravlo::TFormGl* gl = form_gl.get();
    QTimer::singleShot(0, gl, [gl, files] { gl->ChooseSourceFiles(files); });
  }
  return QApplication::exec();
}
