#include "app/StartUp.h"

#include <QApplication>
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

void SetUpApplication(QApplication& app) {
  QApplication::setApplicationName(QString::fromUtf8(kAppTitle));
  // One face and size for every window: menus, message boxes and the file choosers take the windows' font.
  QApplication::setFont(ArialFont());
  auto* qt_texts = new QTranslator(&app);
  if (qt_texts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(qt_texts);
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
