#include "app/UiKit.h"

#include <QDialog>
#include <QFile>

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

}  // namespace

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
}

std::string ToUtf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }
std::string ToPath(const QString& s) { return QFile::encodeName(s).toStdString(); }
QString FromPath(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

}  // namespace ravlo
