// What became of the files of one batch, counted as the batch tells them, and the one line the main window
// shows when the batch ends.
#pragma once
#include <QString>
#include <QStringList>
#include <cstddef>
#include <string>

#include "pipeline/BatchHost.h"

namespace ravlo {

class TBatchSummary {
 public:
  void Start(size_t files);
  // A file is done: its outcome, its source path, and whether its source ended before its last row.
  void FileDone(FileOutcome outcome, const std::string& source, bool ended_early);

  size_t Written() const { return written_; }
  size_t Skipped() const { return skipped_; }
  size_t Failed() const { return failed_; }
  // Files the batch did not reach (stopped, or ended by a failure).
  size_t NotReached() const { return files_ - written_ - skipped_ - failed_; }
  const QStringList& EndedEarly() const { return ended_early_; }

  // "Записано 8 файлов из 10, пропущено 1, с ошибкой 1." and the sources that ended early.
  QString Text() const;

 private:
  size_t files_ = 0, written_ = 0, skipped_ = 0, failed_ = 0;
  QStringList ended_early_;  // file names
};

// The Russian word for a count: 1 файл, 2 файла, 5 файлов.
QString CountWord(size_t n, const char* one, const char* few, const char* many);

}  // namespace ravlo
