// The key filters of the name and size dialogs' edits. Every typed character is judged as the Windows-1251
// byte it is (control codes included) before the edit takes it; a refused character is dropped, the field's
// message is shown and the edit's whole text is erased.
#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QKeyEvent;
class QLineEdit;

namespace ravlo {

enum class KeyField {
  StartNumber,  // RzEditStartCifry, RzEditStartCyfryCherez: digits, "-", ".", "_"
  Step,         // RzEditCherez: digits and "."
  Word,         // RzEditAddWord, RzEditAddWordAndCifru: digits, Latin and Cyrillic letters, "-", ".", "_"
  Size,         // the size fields: digits and "."
  LogoPercent,  // the logo's percent field: digits, "." and Enter
};

// Whether the field accepts one Windows-1251 byte (backspace, 8, is accepted by every field).
bool KeyAccepted(KeyField field, uint8_t byte);
// The message shown for a refused character.
QString KeyRefusedMessage(KeyField field);

// What a key press types, as the Windows-1251 codes an edit would receive: the shortcuts of copy, cut and
// paste and Ctrl with a letter give their control codes, Enter 13, Escape 27, backspace 8. Empty when the key
// types nothing (arrows, Delete, Home, Tab, ...). A character outside the code page gives nullopt.
std::vector<std::optional<uint8_t>> TypedCodes(const QKeyEvent& event);

// Installs the filter of the given kind on an edit (owned by the edit).
void InstallKeyFilter(QLineEdit* edit, KeyField field);

}  // namespace ravlo
