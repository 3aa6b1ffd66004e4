/*
 * Turns the exception that ended a batch into Russian text for the window. FailureText picks the
 * sentence by the BatchError kind and calls SystemReasonText for the reason behind a failed write.
 * Exceptions of other types get one general sentence, so their own messages do not reach the user.
 */
#include "app/FailureText.h"

#include <cerrno>

#include "app/FieldNames.h"
#include "app/UiKit.h"
#include "pipeline/Options.h"
#include "pipeline/BatchError.h"

namespace ravlo {

QString SystemReasonText(int error_number) {
  switch (error_number) {
    case ENOENT:
      return QStringLiteral("нет такой папки");
    case ENOTDIR:
      return QStringLiteral("часть пути не является папкой");
    case EACCES:
    case EPERM:
      return QStringLiteral("нет прав на запись");
    case ENOSPC:
      return QStringLiteral("на диске нет места");
    case EDQUOT:
      return QStringLiteral("превышена дисковая квота");
    case EROFS:
      return QStringLiteral("файловая система только для чтения");
    case EISDIR:
      return QStringLiteral("под этим именем есть папка");
    case ENAMETOOLONG:
      return QStringLiteral("слишком длинное имя файла");
    case EIO:
      return QStringLiteral("ошибка ввода-вывода");
    default:
      // An unlisted error keeps its number in the text, so the cause can still be looked up.
      return QStringLiteral("системная ошибка %1").arg(error_number);
  }
}

QString FailureText(const std::exception& failure, const Options& options) {
  // The cast to a pointer gives null for any other exception instead of throwing.
  const auto* batch = dynamic_cast<const BatchError*>(&failure);
  if (!batch) return QStringLiteral("внутренняя ошибка программы");
  const QString file = FromPath(batch->Path);
  // The shared opening of the four kinds that concern an output file; the other kinds leave it
  // unused.
  const QString cannot_write = QStringLiteral("не удалось записать файл ") + file + QStringLiteral(": ");
  // There is no default, so a compiler that checks enum switches can point out a newly added kind
  // that has no text.
  switch (batch->Kind) {
    case BatchFailure::NotANumber:
      return QStringLiteral("«") + FromUtf8(batch->Text) + QStringLiteral("» не является целым числом");
    case BatchFailure::WriteFailed:
      return cannot_write + SystemReasonText(batch->Errno);
    case BatchFailure::EncodeFailed:
      return cannot_write + QStringLiteral("изображение не удалось преобразовать в выбранный формат");
    case BatchFailure::NothingLoaded:
      return cannot_write + QStringLiteral("изображение не загружено");
    case BatchFailure::EmptyResize:
      return cannot_write + QStringLiteral("новый размер изображения равен нулю");
    case BatchFailure::NotAPlainName: {
      // Only the words of the two word rules reach the name as typed; a loaded settings file can hold a "/".
      const char* field = options.RzChWordAddNumber ? "RzEditAddWordAndCifru" : "RzEditAddWord";
      // Both values go into one arg call, which fills the places in a single pass. With two
      // chained calls, a "%2" inside the typed name would be taken for a place to fill.
      return QStringLiteral("имя выходного файла «%1» указывает за пределы папки-получателя. Уберите «/» из поля %2.")
          .arg(FromUtf8(batch->Text), FieldName(field));
    }
    case BatchFailure::Other:
      break;
  }
  return QStringLiteral("внутренняя ошибка программы");
}

}  // namespace ravlo
