/*
 * Keeps the tally of one batch and turns it into a Russian sentence. Start wipes the previous
 * counts and takes the expected total, FileDone adds a finished file to one of three counters, and
 * Text words the result, so Start has to come before the first FileDone.
 */
#include "app/BatchSummary.h"

#include "app/UiKit.h"

namespace ravlo {

void TBatchSummary::Start(size_t files) { *this = TBatchSummary(); files_ = files; }

void TBatchSummary::FileDone(FileOutcome outcome, const std::string& source, bool ended_early) {
  switch (outcome) {
    case FileOutcome::Written: ++written_; break;
    case FileOutcome::Kept:
    case FileOutcome::NotWritten: ++skipped_; break;
    case FileOutcome::Refused:
    case FileOutcome::LoadFailed:
    case FileOutcome::ResizeFailed:
    case FileOutcome::LogoFailed:
    case FileOutcome::Failed: ++failed_; break;
  }
  // More files than Start announced raise the total; otherwise the unsigned subtraction in
  // NotReached would wrap to a huge number.
  if (written_ + skipped_ + failed_ > files_) files_ = written_ + skipped_ + failed_;
  if (ended_early) {
    const size_t slash = source.find_last_of('/');
    ended_early_ << FromPath(slash == std::string::npos ? source : source.substr(slash + 1));
  }
}

QString CountWord(size_t n, const char* one, const char* few, const char* many) {
  // 21 and 101 take the first form and 22 the second, but 11 to 14 take the last, and so does 111,
  // whose tens are 11.
  const size_t tens = n % 100, units = n % 10;
  if (units == 1 && tens != 11) return QString::fromUtf8(one);
  if (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) return QString::fromUtf8(few);
  return QString::fromUtf8(many);
}

QString TBatchSummary::Text() const {
  QString text = QStringLiteral("Записано %1 %2").arg(written_).arg(CountWord(written_, "файл", "файла", "файлов"));
  if (written_ != files_) text += QStringLiteral(" из %1").arg(files_);
  if (skipped_) text += QStringLiteral(", пропущено %1").arg(skipped_);
  if (failed_) text += QStringLiteral(", с ошибкой %1").arg(failed_);
  if (NotReached()) text += QStringLiteral(", не обработано %1").arg(NotReached());
  text += QLatin1Char('.');
  if (!ended_early_.isEmpty())
    text += QStringLiteral(" Оборваны до конца изображения: %1.").arg(ended_early_.join(QStringLiteral(", ")));
  return text;
}

}  // namespace ravlo
