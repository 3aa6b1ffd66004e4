// How messages name a field of the windows: by the caption the user sees beside it and its window's title,
// never by the control's name. And the rule that a field's text must fit the settings file's code page.
#pragma once
#include <QString>
#include <string>
#include <vector>

class QLineEdit;

namespace ravlo {

// «Текст» (окно «Логотип») for "RzEditTextLogotipa"; a name the table lacks is given as it is.
QString FieldName(const std::string& control);
// Several fields joined with commas.
QString FieldNames(const std::vector<std::string>& controls);

// The first character of text that the settings file (Windows-1251) cannot hold, or an empty string.
QString FirstUnstorable(const QString& text);

// Refuses, where it is typed, pasted or dropped, a character the settings file cannot hold: the edit keeps
// its text from before the change and a message names the field (caption), so what is saved is what is shown.
void KeepStorable(QLineEdit* edit, const QString& caption);

}  // namespace ravlo
