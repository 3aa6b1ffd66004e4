/*
 * Judges what is typed into an edit before the edit sees it. A TKeyFilter on the edit turns each
 * key press or input method commit into Windows-1251 codes, through TypedCodes or AppendCodes, and
 * asks KeyAccepted about each. The first refusal shows the field's message, clears the edit and
 * swallows the event; otherwise the event goes on unchanged.
 */
#include "app/KeyFilter.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/Prompts.h"
#include "platform/Cp1251.h"

namespace ravlo {

namespace {

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// Control codes stand for themselves and skip the code page lookup.
std::optional<uint8_t> CodeOf(char32_t c) {
  if (c < 0x20 || c == 0x7F) return static_cast<uint8_t>(c);
  return UnicodeToCp1251(c);
}

// Goes through UCS-4 so that a character stored as a surrogate pair counts once, not as two
// halves.
void AppendCodes(const QString& text, std::vector<std::optional<uint8_t>>& out) {
  for (char32_t c : text.toUcs4()) out.push_back(CodeOf(c));
}

class TKeyFilter final : public QObject {
 public:
  TKeyFilter(QLineEdit* edit, KeyField field) : QObject(edit), edit_(edit), field_(field) {}

 protected:
  // Returning true stops the event. One refused code rejects the whole commit: "a/b" in a Word
  // field passes "a", fails at "/", and nothing of it is inserted. A key without codes, such as an
  // arrow, passes through.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_) return false;
    std::vector<std::optional<uint8_t>> codes;
    if (event->type() == QEvent::KeyPress) {
      codes = TypedCodes(*static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::InputMethod) {
      AppendCodes(static_cast<QInputMethodEvent*>(event)->commitString(), codes);
    } else {
      return false;
    }
    for (const std::optional<uint8_t>& code : codes) {
      if (!code || !KeyAccepted(field_, *code)) {
        Prompts().Message(edit_->window(), KeyRefusedMessage(field_));
        edit_->clear();
        return true;
      }
    }
    return false;
  }

 private:
  QLineEdit* edit_;
  KeyField field_;
};

}  // namespace

// The switch only adds to the codes common to all fields. For Word, bytes from 0xC0 up are the
// letters А to я in Windows-1251. A new KeyField needs its own case, or it falls to the final
// false.
bool KeyAccepted(KeyField field, uint8_t b) {
  if (b == 8 || IsDigit(b) || b == '.') return true;
  switch (field) {
    case KeyField::StartNumber:
      return b == '-' || b == '_';
    case KeyField::Step:
    case KeyField::Size:
      return false;
    case KeyField::LogoPercent:
      return b == 13;
    case KeyField::Word:
      return b == '-' || b == '_' || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0xC0;
  }
  return false;
}

QString KeyRefusedMessage(KeyField field) {
  switch (field) {
    case KeyField::StartNumber:
      return QStringLiteral("В этом поле могу быть только цифры и _ -!");
    case KeyField::Word:
      return QStringLiteral("Имя файла не должно содержать: | \\ / * \" <>!");
    case KeyField::LogoPercent:
      return QStringLiteral("В этом поле должны быть только цифры!");
    case KeyField::Step:
    case KeyField::Size:
      break;
  }
  return QStringLiteral("В этом поле могу быть только цифры!");
}

std::vector<std::optional<uint8_t>> TypedCodes(const QKeyEvent& e) {
  // No field accepts 22, 3 or 24, so these shortcuts are refused and clear the edit. Tested first
  // because a binding such as Shift+Insert carries no letter to derive a code from.
  if (e.matches(QKeySequence::Paste)) return {22};
  if (e.matches(QKeySequence::Copy)) return {3};
  if (e.matches(QKeySequence::Cut)) return {24};
  const int key = e.key();
  const Qt::KeyboardModifiers mods = e.modifiers();
  // Ctrl with Alt is left out, since AltGr can arrive that way while typing an ordinary character.
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
    // A gives 1 and H gives 72 - 65 + 1 = 8, which KeyAccepted takes as backspace.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return {static_cast<uint8_t>(key - Qt::Key_A + 1)};
    if (key == Qt::Key_Backspace) return {0x7F};
  }
  switch (key) {
    case Qt::Key_Backspace:
      return {8};
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return {13};
    case Qt::Key_Escape:
      return {27};
    // Returned empty before their text is looked at: Tab (9) and Delete (0x7F) would otherwise be
    // refused and erase the field.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:  // moves the focus
    case Qt::Key_Delete:   // edits without typing a character
      return {};
    default:
      break;
  }
  std::vector<std::optional<uint8_t>> codes;
  AppendCodes(e.text(), codes);
  return codes;
}

void InstallKeyFilter(QLineEdit* edit, KeyField field) {
  // The edit is the filter's parent and deletes it. Text set by code raises no key event and is
  // not judged.
  edit->installEventFilter(new TKeyFilter(edit, field));
  // The original edits take no dropped text.
  edit->setAcceptDrops(false);
}

}  // namespace ravlo
