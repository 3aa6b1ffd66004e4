// The program's start: the Russian locale, the application's title and translations, and every window
// created once, the main window first.
#pragma once
#include <memory>

class QCoreApplication;

namespace ravlo {

class TFormGl;

// The locale of the whole program; set before anything else.
void SetRussianLocale();
// The application title, Qt's own Russian texts (message box buttons, file dialogs) where installed; for a
// window application also the icon of every window and the windows' font for every window.
void SetUpApplication(QCoreApplication& app);
// Creates the main window and then, in order, FormFormat, FormName, FormSize, FormAbaut, FormLogotip,
// FormWarning, FormWarningLog and FormPreview (hidden; owned by the main window).
std::unique_ptr<TFormGl> CreateWindows();

}  // namespace ravlo
