// The file choosers of the main window: the picture open dialog (multi-select, with a preview pane) and the
// folder chooser. Both are Qt's own dialogs; they keep their results between runs as the windows read them.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFileDialog;
class QLabel;

namespace ravlo {

// The name filters of a "label|masks|label|masks..." filter text in Qt's form ("label (patterns)"). Masks are
// separated by ";" (blanks around them ignored); each letter of a mask matches in either case.
QStringList QtNameFilters(const QString& filter);

// A picture of a file for a preview: through the program's own readers, else Qt's; null when neither reads it.
QImage LoadPreviewPicture(const QString& path);

// The preview pane beside the file list: the picture fitted into the pane and its size in pixels.
class TPicturePreview : public QWidget {
  Q_OBJECT
 public:
  explicit TPicturePreview(QWidget* parent = nullptr);
  void ShowFile(const QString& path);

 private:
  QLabel* picture_;
  QLabel* size_;
};

// What a chooser looked like when it was last left: its size and the split between the places and the files.
// Kept for the session, so that each chooser opens again as the user left it.
struct TChooserLook {
  QSize Size;
  QByteArray Splitter;

  // Opens the dialog at the kept look, or at the first opening's size that shows the file list's columns
  // (name, size, type, date) whole beside the extra width asked for (the preview pane).
  void Apply(QFileDialog& dialog, int extra_width) const;
  void Keep(const QFileDialog& dialog);
};

class TOpenPictureDialog {
 public:
  TOpenPictureDialog(QString filter, bool multi_select) : Filter(std::move(filter)), multi_select_(multi_select) {}

  QString Title;
  QString Filter;      // "label|masks|..." as the windows give it
  QString InitialDir;  // where the dialog opens when no file was chosen yet
  QString FileName;    // the first chosen file; kept when the dialog is cancelled
  QStringList Files;   // the chosen files, in the dialog's order; empty after a cancel

  // Runs the dialog modally; true when the user chose (files), false when cancelled.
  bool Execute(QWidget* parent);
  // A file is chosen, and the first one is there and is not a folder.
  bool FirstFileExists() const;

 private:
  bool multi_select_;
  TChooserLook look_;
};

class TSelectFolderDialog {
 public:
  QString SelectedPathName;  // kept when the chooser is cancelled
  QString Title;             // the dialog's own when empty
  QString TickText;          // a tick below the folders when not empty; its state is Ticked
  bool Ticked = false;

  bool Execute(QWidget* parent);

 private:
  TChooserLook look_;
};

}  // namespace ravlo
