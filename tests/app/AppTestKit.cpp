/*
 * Drives windows from inside the event loop: a timer reaches a modal window while the call that
 * opened it still blocks, and key events go straight to a widget.
 */
#include "AppTestKit.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>

#include "app/StartUp.h"

namespace ravlo::test {

std::unique_ptr<QObject> OnNextModal(std::function<void(QWidget*)> action) {
  QWidget* before = QApplication::activeModalWidget();
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(5);
  QTimer* t = timer.get();
  QObject::connect(t, &QTimer::timeout, [t, before, action] {
    QWidget* w = QApplication::activeModalWidget();
    // A modal window already open at the call is never matched, nor one not yet shown.
    if (!w || w == before || !w->isVisible()) return;
    // Stopped first, as action may run a nested event loop where another tick would call it again.
    t->stop();
    action(w);
  });
  t->start();
  return timer;
}

void Type(QWidget* edit, const QString& text) {
  for (QChar c : text) {
    // For 'a' the key is 0x41, Qt::Key_A, while the text stays "a".
    const int key = c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &release);
  }
}

std::unique_ptr<TFormGl> MakeWindows() { return CreateWindows(); }

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}

}  // namespace ravlo::test
