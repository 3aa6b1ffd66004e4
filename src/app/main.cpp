#include <QApplication>
#include <QLocale>
#include <QMainWindow>

int main(int argc, char** argv) {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QApplication app(argc, argv);
  QApplication::setApplicationName("Ravlo v6.0");
  QMainWindow w;
  w.setWindowTitle("Ravlo v6.0");
  w.show();
  return app.exec();
}
