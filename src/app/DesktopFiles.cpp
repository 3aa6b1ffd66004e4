/*
 * Takes in files and folders from the command line or a drag, and finds and opens the help
 * document. A drag passes through TFileDropFilter, which uses DroppedPaths to judge it and hands
 * the paths to a callback. SortSourceFiles divides a list of paths into usable files and leftovers
 * by the masks that ChooserMasks extracts, and LeftOutMessage words the leftovers. OpenHelp relies
 * on FindHelpFile returning a path even when no document exists.
 */
#include "app/DesktopFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>

#include "app/AppInfo.h"
#include "app/Prompts.h"
#include "app/UiKit.h"
#include "pipeline/SourceTree.h"
#include "readers/Registry.h"

namespace ravlo {

namespace {

bool MatchesAny(const QString& file_name, const QStringList& masks) {
  const std::string name = ToPath(file_name);
  return std::any_of(masks.begin(), masks.end(), [&](const QString& m) { return MatchesMask(name, ToUtf8(m)); });
}

// A format of the general reader claims the name.
bool RegistryClaims(const QString& file_name) {
  const std::string name = ToPath(file_name);
  for (const FormatEntry& e : FormatRegistry())
    for (const std::string& mask : e.masks)
      if (MatchesMask(name, mask)) return true;
  return false;
}

bool Takes(const QFileInfo& file, const QStringList& masks) {
  // The mask test comes before anything that opens the file, so a folder full of unrelated files
  // is passed over by name.
  if (!file.isFile() || !MatchesAny(file.fileName(), masks)) return false;
  const QString path = file.absoluteFilePath();
  // Names the general reader claims must be recognised by their content; the readers of their own (icons,
  // Photo CD, Paint Shop Pro) take any file they can open.
  if (RegistryClaims(file.fileName())) return !ProbeFormat(ToPath(path)).empty();
  QFile f(path);
  // Opening the file is the whole test here; QFile closes it again when f goes out of scope.
  return f.open(QIODevice::ReadOnly);
}

const int kListedAtMost = 20;

}  // namespace

QStringList ChooserMasks(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList masks;
  // A filter without a "|" has no mask part, so the result is empty, and with no masks MatchesAny
  // rejects every name.
  if (parts.size() < 2) return masks;
  for (const QString& m : parts[1].split(QLatin1Char(';'))) {
    const QString t = m.trimmed();
    // A trailing or doubled semicolon leaves an empty piece, which is dropped: "*.BMP; ;*.JPG"
    // gives two masks.
    if (!t.isEmpty()) masks << t;
  }
  return masks;
}

// Files and Subfolders run in parallel, so each branch that adds a path must add a subfolder as
// well, if only an empty one. LeftOut holds the given paths that yielded nothing, not the single
// files rejected inside a folder. The masks play no part for a folder taken with its tree; there
// ExpandSources decides.
TSourceFiles SortSourceFiles(const QStringList& paths, const QStringList& masks, bool tree) {
  TSourceFiles sorted;
  for (const QString& given : paths) {
    const QFileInfo info(given);
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    if (info.isDir() && tree) {
      const ExpandedSources below = ExpandSources({ToPath(path)}, true);
      for (const SourceFile& f : below.files) {
        sorted.Files << FromPath(f.path);
        sorted.Subfolders.push_back(f.subfolder);
      }
      sorted.NotPictures += qsizetype(below.ignored.size());
      if (below.files.empty()) sorted.LeftOut << path;
    } else if (info.isDir()) {
      const QDir dir(path);
      const QFileInfoList entries = dir.entryInfoList(QDir::Files, QDir::Name);
      // Comparing the size afterwards shows whether this folder added any file; if not, the folder
      // itself is reported as left out.
      const qsizetype before = sorted.Files.size();
      for (const QFileInfo& e : entries)
        if (Takes(e, masks)) {
          sorted.Files << QDir::cleanPath(e.absoluteFilePath());
          sorted.Subfolders.emplace_back();
        }
      if (sorted.Files.size() == before) sorted.LeftOut << path;
    } else if (Takes(info, masks)) {
      sorted.Files << path;
      sorted.Subfolders.emplace_back();
    } else {
      sorted.LeftOut << path;
    }
  }
  return sorted;
}

QString LeftOutMessage(const QStringList& left_out) {
  QString text = QStringLiteral("Не выбраны: файлы, которых нет, которые нельзя прочитать или которые не являются "
                                "изображениями поддерживаемых форматов, и папки без таких изображений:");
  // With 25 paths, 20 are listed and the closing line says 5 more; with exactly 20 there is no
  // closing line.
  for (qsizetype i = 0; i < left_out.size() && i < kListedAtMost; ++i) text += QLatin1Char('\n') + left_out[i];
  if (left_out.size() > kListedAtMost)
    text += QStringLiteral("\n... и ещё %1").arg(left_out.size() - kListedAtMost);
  return text;
}

QStringList DroppedPaths(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
  return paths;
}

namespace {

// Judges the drag on entering, on each move and again at the drop, so a gate that is disabled in
// between still stops it. The filter is a child of its target and is destroyed with it.
class TFileDropFilter : public QObject {
 public:
  TFileDropFilter(QWidget* target, QWidget* gate, bool single_folder, std::function<void(const QStringList&)> on_drop)
      : QObject(target), gate_(gate), single_folder_(single_folder), on_drop_(std::move(on_drop)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);  // enter and move events are drop events too
        const QStringList paths = Wanted(drop->mimeData());
        if (paths.isEmpty()) {
          drop->ignore();
          // Returning true for a refused drag as well keeps the event from the target's own
          // handlers, which might accept it.
          return true;
        }
        // Forces a copy even if the drag proposes a move, so that the source application does not
        // remove its files afterwards.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The paths are captured by value, because the mime data belongs to the drag and may be
        // gone when the timer fires. With this as the timer's context, the call is dropped if the
        // filter is destroyed first.
        if (event->type() == QEvent::Drop) {
          // After the drop has finished: the choice may show a message box, which must not block the drag.
          QTimer::singleShot(0, this, [this, paths] { on_drop_(paths); });
        }
        return true;
      }
      default:
        return false;
    }
  }

 private:
  QStringList Wanted(const QMimeData* data) const {
    // Without a gate, drops are not held back. An empty list from here means refusal to
    // eventFilter.
    if (gate_ && !gate_->isEnabled()) return {};
    QStringList paths = DroppedPaths(data);
    if (single_folder_ && (paths.size() != 1 || !QFileInfo(paths.first()).isDir())) return {};
    return paths;
  }

  // The filter does not own the gate; QPointer turns null if that widget is destroyed first.
  QPointer<QWidget> gate_;
  bool single_folder_;
  std::function<void(const QStringList&)> on_drop_;
};

}  // namespace

void AcceptFileDrops(QWidget* target, QWidget* gate, bool single_folder,
                     std::function<void(const QStringList&)> on_drop) {
  target->setAcceptDrops(true);
  target->installEventFilter(new TFileDropFilter(target, gate, single_folder, std::move(on_drop)));
}

QString FindHelpFile(const QString& exe_dir) {
  const QString name = QString::fromLatin1(kHelpFileName);
  const QString beside = QDir(exe_dir).filePath(name);
  // The order is the priority. QStandardPaths::locate returns an empty string when it finds
  // nothing, hence the isEmpty test in the loop.
  const QStringList candidates = {
      beside,
      QDir::cleanPath(exe_dir + QStringLiteral("/../share/ravlo/") + name),
      QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("ravlo/") + name),
  };
  for (const QString& c : candidates)
    if (!c.isEmpty() && QFileInfo(c).isFile()) return c;
  // Still a usable path for the message in OpenHelp, although no file was found there.
  return beside;
}

void OpenHelp(QWidget* parent, const QString& exe_dir, const std::function<bool(const QUrl&)>& open) {
  const QString path = FindHelpFile(exe_dir);
  const QUrl url = QUrl::fromLocalFile(path);
  const bool opened = open ? open(url) : QDesktopServices::openUrl(url);
  if (!opened)
    Prompts().Message(parent, QStringLiteral("Не удалось открыть помощь: на компьютере не настроен браузер.\n"
                                             "Откройте файл помощи в любом браузере:\n") +
                                  path);
}

}  // namespace ravlo
