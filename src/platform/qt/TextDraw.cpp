#include "platform/qt/TextDraw.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <mutex>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "platform/qt/QImageBridge.h"

namespace ravlo {

namespace {

std::mutex g_text_mutex;

QColor ToQColor(TColor c) { return QColor(ColorR(c), ColorG(c), ColorB(c)); }

}  // namespace

void EnsureGuiApplication() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (QCoreApplication::instance()) return;
    // Kept until the process exits: Qt holds on to argc and argv, and the fonts outlive any caller. It goes
    // before the static objects do, so that the font database is closed while Qt is still whole.
    static int argc = 3;
    static char arg0[] = "ravlo", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static QGuiApplication* app = nullptr;
    // Qt looks into the session's runtime folder as it starts; without one (cron, services, containers) it
    // warns and makes /tmp/runtime-<user>. A private folder (in TMPDIR, else /tmp) serves for the start and goes
    // right after it.
    std::string runtime;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
      const char* tmp = std::getenv("TMPDIR");
      std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/ravlo-runtime-XXXXXX";
      if (::mkdtemp(dir.data())) {
        runtime = dir;
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
      }
    }
    app = new QGuiApplication(argc, argv);
    if (!runtime.empty()) {
      ::unsetenv("XDG_RUNTIME_DIR");
      ::rmdir(runtime.c_str());
    }
    std::atexit([] { delete app; });
  });
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw ImageError("text cannot be drawn: the running Qt application has no GUI");
}

namespace {

QFont ToQFont(const TextFont& font) {
  QFont f(QString::fromStdString(font.face));
  f.setPixelSize(font.pixel_size > 0 ? font.pixel_size : 1);
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  // Without antialiasing; font merging stays on, so that characters the face lacks (Hebrew, Arabic, CJK)
  // come from a font that has them.
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

}  // namespace

TextExtent MeasureTextLine(const std::string& text_utf8, const TextFont& font) {
  EnsureGuiApplication();
  std::lock_guard lock(g_text_mutex);
  const QFontMetricsF metrics(ToQFont(font));
  // Summed in floating point: an int advance overflows for very long texts.
  const double width = metrics.horizontalAdvance(QString::fromStdString(text_utf8));
  return {static_cast<int64_t>(std::ceil(std::min(width, 1e15))), QFontMetrics(ToQFont(font)).height()};
}

TBitmap DrawTextLine(const std::string& text_utf8, const TextFont& font, TColor text_colour, TColor background) {
  EnsureGuiApplication();
  std::lock_guard lock(g_text_mutex);
  const QString text = QString::fromStdString(text_utf8);
  const QFont f = ToQFont(font);
  const QFontMetrics metrics(f);
  const int width = metrics.horizontalAdvance(text);
  const int height = metrics.height();
  if (width <= 0 || height <= 0) return TBitmap(0, 0, PixelFormat::pf24bit);
  CheckImageSize(width, height, 4);

  QImage image(width, height, QImage::Format_RGB32);
  image.fill(ToQColor(background));
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(f);
    painter.setPen(ToQColor(text_colour));
    painter.drawText(QPoint(0, metrics.ascent()), text);
  }
  return FromQImage(image);
}

}  // namespace ravlo
