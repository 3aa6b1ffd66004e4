// Message boxes of the windows: plain messages (OK button) and Yes/No questions (question-mark icon), both
// with the application title as caption. The windows ask through Prompts() so that tests can answer.
#pragma once
#include <QString>

class QWidget;

namespace ravlo {

class TPrompts {
 public:
  virtual ~TPrompts() = default;
  virtual void Message(QWidget* parent, const QString& text) = 0;
  // True for "Yes".
  virtual bool YesNo(QWidget* parent, const QString& text) = 0;
};

// The current implementation: the message boxes unless another one is installed.
TPrompts& Prompts();
// Installs another implementation; nullptr restores the message boxes. The caller keeps ownership.
void SetPrompts(TPrompts* prompts);

}  // namespace ravlo
