// What the desktop hands the program: files and folders given on the command line or dropped onto the main
// window, and the help document that "Помощь..." opens in the desktop's browser.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QUrl;
class QWidget;

namespace ravlo {

// Files from outside the source chooser, sorted into those the batch reads and those left out.
struct TSourceFiles {
  QStringList Files;    // absolute paths, in the order given; a folder's pictures in name order
  QStringList LeftOut;  // given files that are missing, unreadable or no picture the batch reads, and folders
                        // without one
  // Beside each of Files, where below the destination its output goes ("" for the destination itself).
  std::vector<std::string> Subfolders;
  qsizetype NotPictures = 0;  // files below a folder taken with its tree that no reader recognises
};

// The masks of a chooser filter's first group ("label|*.BMP; *.JPG;|..." -> "*.BMP", "*.JPG").
QStringList ChooserMasks(const QString& filter);

// Sorts paths as the source chooser would take them: a file must match one of the masks and be readable, and
// a format of the general reader that claims its name must recognise its content. A folder stands for the
// files directly inside it that pass; the rest of a folder is skipped without a word. With `tree`, a folder
// stands for every picture below it instead, each with its place in the tree (the walk of ravlo-batch
// --recursive), and its other files are counted in NotPictures.
TSourceFiles SortSourceFiles(const QStringList& paths, const QStringList& masks, bool tree = false);

// The one message that lists the files left out.
QString LeftOutMessage(const QStringList& left_out);

// The local files and folders of a drag; other URLs are ignored.
QStringList DroppedPaths(const QMimeData* data);

// Lets target take drops of local files while gate is enabled, and hands each drop's paths to on_drop once the
// drop has finished. single_folder: take only a drag of exactly one folder.
void AcceptFileDrops(QWidget* target, QWidget* gate, bool single_folder,
                     std::function<void(const QStringList&)> on_drop);

// The help document: beside the executable first, then the data folder of an installation (share/ravlo
// beside the executable's bin folder, then the desktop's data folders). When none exists, the path beside
// the executable.
QString FindHelpFile(const QString& exe_dir);

// Opens the help in the desktop's browser through open (QDesktopServices::openUrl when empty). When that
// fails (no browser configured), a message says where the help file is.
void OpenHelp(QWidget* parent, const QString& exe_dir, const std::function<bool(const QUrl&)>& open = {});

}  // namespace ravlo
