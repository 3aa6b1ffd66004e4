#include "app/StartUp.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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

void SetRussianLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

void SetUpApplication(QCoreApplication& app) {
  QCoreApplication::setApplicationName(QString::fromUtf8(kAppTitle));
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
