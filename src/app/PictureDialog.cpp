/*
 * Runs the modal picture and folder choosers on Qt's own widget dialog and draws the preview shown
 * beside the file list. Each Execute builds a fresh QFileDialog, applies the kept look, runs it
 * and keeps the look again while the dialog still exists. Results stay in the public fields, and
 * the next run takes its start folder from them. Moving through the list calls ShowFile, which
 * decodes a file with LoadPreviewPicture and scales it to the pane.
 */
#include "app/PictureDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/UiKit.h"
#include "metafile/Metafile.h"
#include "platform/OpenFile.h"
#include "platform/qt/QImageBridge.h"
#include "readers/CopyRule.h"
#include "readers/Registry.h"

namespace ravlo {

namespace {

// "*.BMP" -> "*.[bB][mM][pP]": Qt's name filters compare case-sensitively on this system.
QString AnyCasePattern(const QString& mask) {
  QString out;
  for (QChar c : mask) {
    const QChar lower = c.toLower(), upper = c.toUpper();
    // Characters without case, such as "*", "." and digits, pass unchanged, so wildcards keep
    // their meaning.
    if (lower != upper) {
      out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
    } else {
      out += c;
    }
  }
  return out;
}

// The first opening's size of a chooser: places 150 and files 640 pixels wide (name, size, type and date
// whole at the windows' font), 520 high; the preview pane comes on top.
const int kPlacesWidth = 150;
const int kFilesWidth = 640;
const int kChooserHeight = 520;

// The file list's columns: the name takes what the size, the type and the date leave, and those show whole.
void FitColumns(QFileDialog& dialog) {
  // Qt gives its list view this object name inside its own dialog; without such a view nothing is
  // changed.
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree) return;
  QHeaderView* header = tree->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

// The folder of the last file wins even when the file itself is gone; a folder that no longer
// exists falls through to the initial one, then to the home folder.
QString StartFolder(const QString& file_name, const QString& initial_dir) {
  if (!file_name.isEmpty()) {
    const QString dir = QFileInfo(file_name).absolutePath();
    if (QFileInfo(dir).isDir()) return dir;
  }
  if (!initial_dir.isEmpty() && QFileInfo(initial_dir).isDir()) return initial_dir;
  return QDir::homePath();
}

}  // namespace

QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList result;
  // Parts pair up as label and masks, and a last label without masks is dropped:
  // "BMP|*.bmp;*.dib|All" splits into three parts and gives the single filter "BMP (*.[bB][mM][pP]
  // *.[dD][iI][bB])".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& mask : parts[i + 1].split(QLatin1Char(';'))) {
      const QString m = mask.trimmed();
      if (!m.isEmpty()) patterns << AnyCasePattern(m);
    }
    result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return result;
}

QImage LoadPreviewPicture(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  // The suffix alone decides, and this branch returns either way, so a file with one of these
  // suffixes never reaches the readers below.
  if (suffix == QLatin1String("wmf") || suffix == QLatin1String("emf")) {
    try {
      // Read without waiting on a pipe, and played no larger than a preview pane can show: a tiny file may
      // describe a vast picture.
      const PixelMemory bytes = ReadWholeFile(ToPath(path));
      MetafileSize size = MetafileCanvasSize(bytes.data(), bytes.size());
      constexpr int kLargest = 1024;
      if (size.width > kLargest || size.height > kLargest) {
        // The longer side shrinks to at most 1024 and the other never drops to zero: 4096 x 2
        // gives s = 0.25 and 1024 x 1.
        const double s = static_cast<double>(kLargest) / std::max(size.width, size.height);
        size = {std::max(1, static_cast<int>(size.width * s)), std::max(1, static_cast<int>(size.height * s))};
      }
      return ToQImage(PlayMetafile(bytes.data(), bytes.size(), size));
    } catch (const std::exception&) {
      return QImage();  // a metafile that cannot be played shows no preview
    }
  }
  try {
    TBitmap b = CopyToBitmap(LoadFirstImage(ToPath(path)));
    // An empty bitmap raises no exception but also goes on to Qt's readers.
    if (!b.Empty()) return ToQImage(b);
  } catch (const std::exception&) {
    // Not one of ours (or not readable): Qt's readers may still know it.
  }
  // A named pipe or device would make Qt's readers wait for data that may never come.
  if (!QFileInfo(path).isFile()) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  return reader.read();
}

TPicturePreview::TPicturePreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PicturePreview"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 0, 0);
  size_ = new QLabel(this);
  size_->setAlignment(Qt::AlignCenter);
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("PreviewPicture"));
  picture_->setFixedSize(180, 180);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(size_);
  layout->addWidget(picture_);
  layout->addStretch(1);
}

void TPicturePreview::ShowFile(const QString& path) {
  // Cleared first, so that a folder or an unreadable file leaves an empty pane instead of the
  // previous picture.
  picture_->clear();
  size_->clear();
  if (!QFileInfo(path).isFile()) return;
  const QImage img = LoadPreviewPicture(path);
  if (img.isNull()) return;
  size_->setText(QStringLiteral("(%1 x %2)").arg(img.width()).arg(img.height()));
  QImage shown = img;
  // The margin leaves 176 x 176 of the 180 x 180 label: a 352 x 176 picture is shown at 176 x 88,
  // a smaller one at its own size.
  const QSize room = picture_->size() - QSize(4, 4);
  if (img.width() > room.width() || img.height() > room.height())
    shown = img.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  picture_->setPixmap(QPixmap::fromImage(shown));
}

void TChooserLook::Apply(QFileDialog& dialog, int extra_width) const {
  FitColumns(dialog);
  auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
  // Size is invalid until Keep first fills it. A kept size already includes the preview pane, so
  // extra_width counts only at the first opening.
  if (Size.isValid()) {
    dialog.resize(Size);
    if (splitter && !Splitter.isEmpty()) splitter->restoreState(Splitter);
    return;
  }
  QSize size(kPlacesWidth + kFilesWidth + extra_width, kChooserHeight);
  // At most nine tenths of the free screen: 990 x 520 on 1000 x 700 becomes 900 x 520.
  if (QScreen* screen = dialog.screen()) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  dialog.resize(size);
  if (splitter && splitter->count() == 2) splitter->setSizes({kPlacesWidth, size.width() - kPlacesWidth});
}

void TChooserLook::Keep(const QFileDialog& dialog) {
  Size = dialog.size();
  if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"))) Splitter = splitter->saveState();
}

bool TOpenPictureDialog::FirstFileExists() const {
  // FileName outlives a cancel, so Files is what tells whether the last run chose anything.
  if (Files.isEmpty()) return false;
  const QFileInfo first(FileName);
  return first.exists() && !first.isDir();
}

bool TOpenPictureDialog::Execute(QWidget* parent) {
  QFileDialog dialog(parent, Title);
  dialog.setObjectName(QStringLiteral("OpenPictureDialog"));
  // The look, the preview and the column widths reach into Qt's own widgets, which a native dialog
  // would not have.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(multi_select_ ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilters(QtNameFilters(Filter));
  dialog.setDirectory(StartFolder(FileName, InitialDir));
  int preview_width = 0;
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    auto* preview = new TPicturePreview(&dialog);
    grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &TPicturePreview::ShowFile);
    // The first opening is widened by this much, so the pane takes no room from the file columns.
    preview_width = preview->sizeHint().width() + grid->horizontalSpacing();
  }
  look_.Apply(dialog, preview_width);
  const bool chosen = dialog.exec() == QDialog::Accepted;
  look_.Keep(dialog);
  Files.clear();
  if (chosen) {
    Files = dialog.selectedFiles();
    if (!Files.isEmpty()) FileName = Files.first();
  }
  return chosen;
}

bool TSelectFolderDialog::Execute(QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("SelectFolderDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setDirectory(StartFolder(QString(), SelectedPathName));
  if (!Title.isEmpty()) dialog.setWindowTitle(Title);
  QCheckBox* tick = nullptr;
  if (!TickText.isEmpty()) {
    tick = new QCheckBox(TickText, &dialog);
    tick->setObjectName(QStringLiteral("FolderTick"));
    tick->setChecked(Ticked);
    // Qt's own dialog lays its parts out in a grid: the tick goes on a row of its own below them.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(tick, grid->rowCount(), 0, 1, -1);
  }
  look_.Apply(dialog, 0);
  const bool chosen = dialog.exec() == QDialog::Accepted;
  look_.Keep(dialog);
  // A cancel leaves the path and Ticked as they were, even if the tick was changed in the dialog.
  if (!chosen || dialog.selectedFiles().isEmpty()) return false;
  if (tick) Ticked = tick->isChecked();
  SelectedPathName = QDir::toNativeSeparators(dialog.selectedFiles().first());
  return true;
}

}  // namespace ravlo
