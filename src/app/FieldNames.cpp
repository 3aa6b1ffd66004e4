/*
 * Names settings fields by the captions the user sees, and keeps characters that Windows-1251
 * lacks out of line edits. FieldName and FieldNames look captions up in a fixed table.
 * KeepStorable watches an edit through two signals that share the last storable text, and uses
 * FirstUnstorable to decide whether a change stands.
 */
#include "app/FieldNames.h"

#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <memory>

#include "app/Prompts.h"
#include "platform/Cp1251.h"

namespace ravlo {

namespace {

// One row ties a control's name, the key of the lookup, to its caption and window title in UTF-8.
struct TFieldCaption {
  const char* control;
  const char* caption;
  const char* window;  // null: the main window
};

// The text fields the settings file keeps, by the captions beside them.
constexpr TFieldCaption kCaptions[] = {
    {"RzEditPix", "Сохранять пропорции (размер в пикселях)", "Размер изображения"},
    {"RzEditProc", "Сохранять пропорции (размер в процентах)", "Размер изображения"},
    {"RzEditSm", "Сохранять пропорции (размер в сантиметрах)", "Размер изображения"},
    {"RzEditMm", "Сохранять пропорции (размер в миллиметрах)", "Размер изображения"},
    {"RzEditWith", "Ширина", "Размер изображения"},
    {"RzEditHight", "Высота", "Размер изображения"},
    {"RzEditStartCifry", "Заменять имена файлов с цифры", "Имя файла при выводе"},
    {"RzEditStartCyfryCherez", "Заменять с цифры", "Имя файла при выводе"},
    {"RzEditCherez", "через ... знак(ов)", "Имя файла при выводе"},
    {"RzEditAddWord", "Добавлять к имени слово", "Имя файла при выводе"},
    {"RzEditAddWordAndCifru", "Заменять имена словом", "Имя файла при выводе"},
    {"SourceFolder", "Папка/Файл источник", nullptr},
    {"DestFolder", "Папка - получатель", nullptr},
    {"LogoFile", "Выбор графического логотипа", "Логотип"},
    {"RzEditTextLogotipa", "Текст", "Логотип"},
    {"RzFontComboBoxFont", "Шрифт", "Логотип"},
    {"RzEditSizeLogotip", "Размер логотипа в процентах", "Логотип"},
};

}  // namespace

// "RzEditWith" gives «Ширина» (окно «Размер изображения»). A control that the table lacks is
// returned under its own name, so a message still says which field is meant.
QString FieldName(const std::string& control) {
  for (const TFieldCaption& f : kCaptions)
    if (control == f.control)
      return f.window ? QStringLiteral("«%1» (окно «%2»)").arg(QString::fromUtf8(f.caption), QString::fromUtf8(f.window))
                      : QStringLiteral("«%1» (главное окно)").arg(QString::fromUtf8(f.caption));
  return QString::fromStdString(control);
}

QString FieldNames(const std::vector<std::string>& controls) {
  QStringList names;
  for (const std::string& c : controls) names << FieldName(c);
  return names.join(QStringLiteral(", "));
}

// An empty result means the whole text can be stored. The text is walked as UCS-4, so a character
// that takes two UTF-16 units is tested and returned whole rather than as half a pair.
QString FirstUnstorable(const QString& text) {
  for (char32_t c : text.toUcs4())
    if (!UnicodeToCp1251(c)) return QString::fromUcs4(&c, 1);
  return {};
}

void KeepStorable(QLineEdit* edit, const QString& caption) {
  // Both lambdas outlive this function and must see the same string, so they share its ownership;
  // it is freed when the edit's connections go.
  auto kept = std::make_shared<QString>(edit->text());
  QObject::connect(edit, &QLineEdit::textChanged, edit, [kept](const QString& text) {
    // Unstorable text leaves kept alone. Whichever signal arrives first, the handler below
    // therefore still finds the last storable text.
    if (FirstUnstorable(text).isEmpty()) *kept = text;
  });
  // textEdited comes from the user only (keys, pasting, dropping, input methods), never from setText.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, kept, caption](const QString& text) {
    const QString refused = FirstUnstorable(text);
    if (refused.isEmpty()) return;
    // The cursor moves back by as much as the text grew. Typing one refused character into "abc"
    // after the "a" gives length 4 and cursor 2, so 2 - (4 - 3) = 1. It has to be read before
    // setText, which moves the cursor to the end.
    const int cursor = edit->cursorPosition() - static_cast<int>(text.size() - kept->size());
    edit->setText(*kept);
    // The subtraction can go below zero when the edit replaced a selection or changed text
    // elsewhere, so the position is held at the start.
    edit->setCursorPosition(std::max(0, cursor));
    // The message comes last, so the field already shows its restored text while the box is open.
    Prompts().Message(edit->window(),
                      QStringLiteral("В поле «%1» нельзя ввести символ «%2»: файл настроек хранит только символы "
                                     "кодировки Windows-1251 (русские и латинские буквы, цифры, знаки препинания).")
                          .arg(caption, refused));
  });
}

}  // namespace ravlo
