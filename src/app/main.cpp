// Ravlo: the desktop program. Files and folders named on the command line (what the desktop's "Open with"
// passes) start the program with them chosen as sources.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstring>

#include "app/FormGl.h"
#include "app/StartUp.h"
#include "platform/PixelMemory.h"

namespace {

void SetUpParser(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral("Пакетное преобразование изображений."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("files"),
                               QStringLiteral("Изображения или папки с ними, выбираемые для обработки."),
                               QStringLiteral("[ФАЙЛ|ПАПКА...]"));
}

// --help and --version answer without a display.
bool AsksOnlyForText(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    for (const char* o : {"-h", "--help", "--help-all", "-v", "--version"})
      if (std::strcmp(argv[i], o) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ravlo::SetRussianLocale();
  ravlo::KeepFreedMemoryForReuse();
  if (AsksOnlyForText(argc, argv)) {
    QCoreApplication core(argc, argv);
    ravlo::SetUpApplication(core);
    QCommandLineParser parser;
    SetUpParser(parser);
    parser.process(core);  // prints and ends the program
    return 0;
  }
  QApplication app(argc, argv);
  ravlo::SetUpApplication(app);
  QCommandLineParser parser;
  SetUpParser(parser);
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
