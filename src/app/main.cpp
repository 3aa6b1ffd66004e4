// Ravlo: the desktop program.
#include <QApplication>

#include "app/FormGl.h"
#include "app/StartUp.h"

int main(int argc, char** argv) {
  ravlo::SetRussianLocale();
  QApplication app(argc, argv);
  ravlo::SetUpApplication(app);
  std::unique_ptr<ravlo::TFormGl> form_gl = ravlo::CreateWindows();
  QObject::connect(form_gl.get(), &ravlo::TFormGl::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
  form_gl->show();
  return QApplication::exec();
}
