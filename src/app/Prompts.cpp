/*
 * Shows the windows' prompts as modal message boxes, reached through one global pointer that can
 * be switched to another implementation.
 */
#include "app/Prompts.h"

#include <QMessageBox>

#include "app/AppInfo.h"

namespace ravlo {

namespace {

// The texts break lines with a carriage return alone, as the message box of the original desktop did.
QString AsShown(QString text) {
  // Pairs go first; otherwise "\r\n" would turn into two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

class TMessageBoxes final : public TPrompts {
 public:
  void Message(QWidget* parent, const QString& text) override {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), AsShown(text), QMessageBox::Ok, parent);
    // Keeps a "<" in the text from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  bool YesNo(QWidget* parent, const QString& text) override {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kAppTitle), AsShown(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box counts as No, while Enter answers Yes.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }
};

TMessageBoxes g_message_boxes;
TPrompts* g_prompts = &g_message_boxes;

}  // namespace

TPrompts& Prompts() { return *g_prompts; }

// The pointer is not owned, so an installed object must outlive its use.
void SetPrompts(TPrompts* prompts) { g_prompts = prompts ? prompts : &g_message_boxes; }

}  // namespace ravlo
