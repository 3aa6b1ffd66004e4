/*
 * Shows a small fixed box with the program's title, its author and two clickable lines. A click on
 * a line travels as a label's signal to a handler of the dialog, which passes the address to the
 * desktop. The dialog keeps no state of its own.
 */
#include "app/FormAbaut.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include "app/AppInfo.h"
#include "app/UiKit.h"

namespace ravlo {

// font() and palette() are changed as copies, so each must be set back on the label to take
// effect.
TRzURLLabel::TRzURLLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  setCursor(Qt::PointingHandCursor);
}

void TRzURLLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The click counts on release and only with the pointer still over the label, so dragging off
  // before letting go cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

TFormAbaut::TFormAbaut(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormAbaut"));
  SetUpFixedDialog(this, QStringLiteral("О программе"), 213, 125, CaptionButtons::CloseOnly);
  setFont(ArialFont());

  auto* title = Place<QLabel>(this, "Label1", QRect(0, 8, 213, 18), QString::fromUtf8(kAppTitle));
  title->setAlignment(Qt::AlignHCenter);
  title->setFont(PixelFont(QStringLiteral("Arial"), 13));
  Place<QLabel>(this, "Label2", QRect(10, 32, 200, 14),
                QStringLiteral("Автор программы: ") + QString::fromUtf8(kAuthorName));
  auto* mail = Place<TRzURLLabel>(this, "RzURLLabel1", QRect(10, 50, 200, 14),
                                  QStringLiteral("email: ") + QString::fromUtf8(kContactEmail));
  auto* site = Place<TRzURLLabel>(this, "RzURLLabel2", QRect(10, 68, 200, 14),
                                  QStringLiteral("Сайт программы: ") + QString::fromUtf8(kSiteShown));
  auto* close = Place<QPushButton>(this, "RzClose", QRect(67, 92, 80, 24), QStringLiteral("Закрыть"));
  connect(mail, &TRzURLLabel::clicked, this, &TFormAbaut::RzURLLabel1Click);
  connect(site, &TRzURLLabel::clicked, this, &TFormAbaut::RzURLLabel2Click);
  connect(close, &QPushButton::clicked, this, &TFormAbaut::RzCloseClick);
}

// QDialog turns close() into a rejection, so exec() ends here just as with Escape.
void TFormAbaut::RzCloseClick() { close(); }

// The desktop's handlers open the addresses; their failure gives no message of ours.
void TFormAbaut::RzURLLabel1Click() {
  // The title goes in as plain text; QUrl's default tolerant parsing encodes the spaces in it.
  QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(kContactEmail) +
                                 QStringLiteral("?subject=") + QString::fromUtf8(kAppTitle)));
}

void TFormAbaut::RzURLLabel2Click() { QDesktopServices::openUrl(QUrl(QString::fromUtf8(kSiteUrl))); }

}  // namespace ravlo
