// Helpers of the window tests: answering the message boxes, acting on the next modal window, typing.
#pragma once
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/FormGl.h"
#include "app/Prompts.h"

namespace ravlo::test {

// Records every message and question and answers the questions from a script (Yes when it runs out).
class TScriptedPrompts final : public TPrompts {
 public:
  TScriptedPrompts() { SetPrompts(this); }
  ~TScriptedPrompts() override { SetPrompts(nullptr); }

  void Message(QWidget*, const QString& text) override { messages << text; }
  bool YesNo(QWidget*, const QString& text) override {
    questions << text;
    return answers.isEmpty() ? true : answers.takeFirst();
  }

  QStringList messages;
  QStringList questions;
  QList<bool> answers;
};

// Runs action once on the next window that becomes the active modal window (polls the event loop) while
// the returned guard lives.
[[nodiscard]] std::unique_ptr<QObject> OnNextModal(std::function<void(QWidget*)> action);

// Types text into an edit key by key, as the keyboard sends it (any Unicode characters).
void Type(QWidget* edit, const QString& text);

// A main window with all its windows, as start-up creates them.
std::unique_ptr<TFormGl> MakeWindows();

// Writes small files; returns their full paths.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes = "not a picture");

template <class T>
T* Child(QObject* parent, const char* name) {
  T* c = parent->findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no child %s", name);
  return c;
}

}  // namespace ravlo::test
