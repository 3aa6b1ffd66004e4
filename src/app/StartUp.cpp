#include "app/StartUp.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <utility>

#include "app/AppInfo.h"
#include "app/FormAbaut.h"
#include "app/FormFormat.h"
#include "app/FormGl.h"
#include "app/FormLogotip.h"
#include "app/FormName.h"
#include "app/FormPreview.h"
#include "app/FormSize.h"
#include "app/FormWarning.h"
#include "app/UiKit.h"

namespace ravlo {

namespace {

// Texts of Qt's file choosers that Qt's Russian translation lacks (the kind of a folder or a drive).
class TMissingQtTexts final : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    static const std::pair<const char*, const char*> kTexts[] = {
        {"Folder", "Папка"},   {"File Folder", "Папка"}, {"Drive", "Диск"},       {"Computer", "Компьютер"},
        {"Shortcut", "Ярлык"}, {"Alias", "Псевдоним"},  {"Unknown", "Неизвестно"}, {"File", "Файл"}};
    for (const auto& [english, russian] : kTexts)
      if (qstrcmp(source, english) == 0) return QString::fromUtf8(russian);
    return {};
  }
};

}  // namespace

void SetRussianLocale() {
  // Qt's file choosers write sizes and dates in the system locale, which Qt reads from the environment once
  // (before the default is set, which reads it too): it reads a Russian one, and the environment itself (the
  // C library's locale, programs started from here) stays as the user set it.
  const bool had = qEnvironmentVariableIsSet("LC_ALL");
  const QByteArray previous = qgetenv("LC_ALL");
  qputenv("LC_ALL", "ru_RU.UTF-8");
  (void)QLocale::system().name();
  if (had) qputenv("LC_ALL", previous);
  else qunsetenv("LC_ALL");
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void SetUpApplication(QCoreApplication& app) {
  // "--version" prints the name and the version once: "Ravlo 6.0".
  QCoreApplication::setApplicationName(QStringLiteral("Ravlo"));
  QCoreApplication::setApplicationVersion(QStringLiteral("6.0"));
  if (qobject_cast<QGuiApplication*>(&app)) {
    // The program's icon for every window, and the menu entry the desktop matches the windows with.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
      icon.addFile(QStringLiteral(":/icons/%1x%1/apps/ravlo.png").arg(size), QSize(size, size));
    QGuiApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.ravlo"));
  }
  // One face and size for every window: menus, message boxes and the file choosers take the windows' font.
  if (qobject_cast<QApplication*>(&app)) QApplication::setFont(ArialFont());
  auto* qt_texts = new QTranslator(&app);
  if (qt_texts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt_texts);
  QCoreApplication::installTranslator(new TMissingQtTexts(&app));
}

std::unique_ptr<TFormGl> CreateWindows() {
  auto gl = std::make_unique<TFormGl>();
  TDialogs d;
  d.FormFormat = new TFormFormat(gl.get());
  d.FormName = new TFormName(gl.get());
  d.FormSize = new TFormSize(gl.get());
  d.FormAbaut = new TFormAbaut(gl.get());
  d.FormLogotip = new TFormLogotip(gl.get());
  d.FormWarning = new TFormWarning(gl.get());
  d.FormWarningLog = new TFormWarningLog(gl.get());
  d.FormPreview = new TFormPreview(gl.get());
  gl->AttachDialogs(d);
  return gl;
}

}  // namespace ravlo
