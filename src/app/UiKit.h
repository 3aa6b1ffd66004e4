// Small helpers shared by the windows: fonts as the original screen gave them, fixed-size windows and
// controls placed by their geometry and named after the controls.
#pragma once
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>
#include <utility>

class QComboBox;
class QDialog;

namespace ravlo {

// A font of the given family and point size, at 96 dots per inch (8 pt -> 11 pixels).
QFont PointFont(const QString& family, int points);
// A font of the given family and pixel height.
QFont PixelFont(const QString& family, int pixels);
// The fonts the windows use: "Arial" 8 pt and "MS Sans Serif" 8 pt (both through fontconfig's
// metric-compatible faces).
QFont ArialFont();
QFont SansSerifFont();

enum class CaptionButtons { None, CloseOnly };
// A dialog of fixed client size with the given caption and caption buttons, centred over its main window
// whenever it is shown.
void SetUpFixedDialog(QDialog* dialog, const QString& caption, int width, int height, CaptionButtons buttons);

// Moves a window, frame included, to the centre of its parent's window (kept on the parent's screen).
void CentreOverParent(QWidget* dialog);

// A list that can be typed in: its chosen entry follows the typed text. A text that names an entry (in any
// letter case) chooses it; any other text leaves no entry chosen (index -1). The text stays as typed.
void ChooseEntryByText(QComboBox* list);

// The style of the logo dialog's controls: a disabled slider drawn grey (the platform style keeps its
// enabled colours), radio buttons and check boxes with their captions close to their marks.
void UseNarrowDialogStyle(QWidget* control);

// Selects the entry of a list that reads text (in any letter case); a text the list lacks becomes an entry of
// its own, in alphabetical place among the others.
void ChooseOrAddEntry(QComboBox* list, const QString& text);

// Creates a control as a child of parent, names it (objectName) and places it.
template <class W, class... Args>
W* Place(QWidget* parent, const char* name, const QRect& geometry, Args&&... args) {
  W* w = new W(std::forward<Args>(args)..., parent);
  if (name) w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(geometry);
  return w;
}

// The UTF-8 text of a Qt string and back (the core keeps its texts in UTF-8).
std::string ToUtf8(const QString& s);
QString FromUtf8(const std::string& s);
// File names: the bytes the file system uses and back.
std::string ToPath(const QString& s);
QString FromPath(const std::string& s);

}  // namespace ravlo
