#include "app/UiKit.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <QDialog>
#include <QLineEdit>
#include <QEvent>
#include <QFile>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace ravlo {

namespace {

// The original windows' faces, by their metric-compatible free faces where the system has no such family.
void SubstituteWindowsFonts() {
  static const bool done = [] {
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    return true;
  }();
  (void)done;
}

// Centres a dialog over its main window each time it is shown, from the first showing on: the dialog's frame
// is not known before it is first shown, so the main window's frame (the same window manager's) stands in.
class TCentreOverParent final : public QObject {
 public:
  explicit TCentreOverParent(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == dialog_ && event->type() == QEvent::Show && !event->spontaneous()) CentreOverParent(dialog_);
    return false;
  }

 private:
  QDialog* dialog_;
};

// The platform style fills a slider's groove with the enabled highlight colour whatever the slider's state,
// so a disabled slider looks like an enabled one: a disabled one gets the disabled text's grey there. Radio
// buttons and check boxes keep their captions a little closer to their marks, for rows of them in a narrow
// window.
class TNarrowDialogStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_RadioButtonLabelSpacing || metric == PM_CheckBoxLabelSpacing)
      return std::min(3, QProxyStyle::pixelMetric(metric, option, widget));
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_Slider || !slider || (option->state & State_Enabled)) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    QStyleOptionSlider grey(*slider);
    const QColor colour = slider->palette.color(QPalette::Disabled, QPalette::Mid);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      grey.palette.setColor(g, QPalette::Highlight, colour);
      grey.palette.setColor(g, QPalette::Button, slider->palette.color(QPalette::Disabled, QPalette::Window));
    }
    QProxyStyle::drawComplexControl(control, &grey, painter, widget);
  }
};

QMargins FrameMargins(const QWidget* w) {
  const QWindow* handle = w->windowHandle();
  return handle ? handle->frameMargins() : QMargins();
}

}  // namespace

void CentreOverParent(QWidget* dialog) {
  const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  if (!owner || !owner->isVisible()) return;  // the window system's own placement
  QMargins frame = FrameMargins(dialog);
  if (frame.isNull()) frame = FrameMargins(owner);
  QRect r(QPoint(0, 0), dialog->size().grownBy(frame));
  r.moveCenter(owner->frameGeometry().center());
  if (const QScreen* screen = owner->screen()) {
    const QRect room = screen->availableGeometry();
    r.moveLeft(std::max(room.left(), std::min(r.left(), room.right() + 1 - r.width())));
    r.moveTop(std::max(room.top(), std::min(r.top(), room.bottom() + 1 - r.height())));
  }
  // move() places the frame where Qt knows the frame, else the client area: add what it does not know.
  const QPoint known_frame = dialog->geometry().topLeft() - dialog->pos();
  dialog->move(r.topLeft() + QPoint(frame.left(), frame.top()) - known_frame);
}

void ChooseEntryByText(QComboBox* list) {
  QLineEdit* edit = list->lineEdit();
  if (!edit) return;
  // No completion into an entry's text: the field shows what was typed, and the choice follows it.
  list->setCompleter(nullptr);
  QObject::connect(edit, &QLineEdit::textEdited, list, [list, edit](const QString& text) {
    const int entry = list->findText(text, Qt::MatchFixedString);
    if (entry == list->currentIndex()) return;
    const int cursor = edit->cursorPosition();
    list->setCurrentIndex(entry);  // sets the field's text, or empties it for no entry
    if (edit->text() != text) {
      edit->setText(text);
      edit->setCursorPosition(cursor);
    }
  });
}

void UseNarrowDialogStyle(QWidget* control) {
  static QPointer<TNarrowDialogStyle> style;
  if (!style) {
    style = new TNarrowDialogStyle;
    style->setParent(QCoreApplication::instance());
  }
  control->setStyle(style);
}

void ChooseOrAddEntry(QComboBox* list, const QString& text) {
  int at = list->findText(text, Qt::MatchFixedString);
  if (at < 0) {
    at = 0;
    while (at < list->count() && QString::compare(list->itemText(at), text, Qt::CaseInsensitive) < 0) ++at;
    list->insertItem(at, text);
  }
  list->setCurrentIndex(at);
}

QFont PointFont(const QString& family, int points) { return PixelFont(family, (points * 96 + 36) / 72); }

QFont PixelFont(const QString& family, int pixels) {
  SubstituteWindowsFonts();
  QFont f(family);
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(pixels);
  return f;
}

QFont ArialFont() { return PointFont(QStringLiteral("Arial"), 8); }

QFont SansSerifFont() { return PointFont(QStringLiteral("MS Sans Serif"), 8); }

void SetUpFixedDialog(QDialog* dialog, const QString& caption, int width, int height, CaptionButtons buttons) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (buttons == CaptionButtons::CloseOnly) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  dialog->setWindowFlags(flags);
  dialog->setWindowTitle(caption);
  dialog->setFixedSize(width, height);
  dialog->setModal(true);
  dialog->installEventFilter(new TCentreOverParent(dialog));
}

std::string ToUtf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }
std::string ToPath(const QString& s) { return QFile::encodeName(s).toStdString(); }
QString FromPath(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

}  // namespace ravlo
