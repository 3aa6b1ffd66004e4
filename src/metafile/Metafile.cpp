#include "metafile/Metafile.h"

#include <QImage>
#include <string>

#include "metafile/Players.h"
#include "platform/Error.h"
#include "platform/Limits.h"
#include "platform/qt/QImageBridge.h"
#include "platform/qt/TextDraw.h"

namespace ravlo {

namespace {

// true for EMF, false for WMF; throws for anything else.
bool EmfOrWmf(const metafile::ByteSpan& file) {
  if (metafile::IsEmf(file)) return true;
  if (!metafile::IsWmf(file)) throw ImageError("not a WMF or EMF metafile");
  return false;
}

}  // namespace

namespace metafile {

QSize PictureSize(double width, double height) {
  if (!(width >= 1 && height >= 1 && width <= INT32_MAX && height <= INT32_MAX))
    throw ImageError("metafile picture has no size (" + std::to_string(width) + " x " + std::to_string(height) + ")");
  return QSize(static_cast<int>(width), static_cast<int>(height));
}

}  // namespace metafile

MetafileSize MetafileCanvasSize(const uint8_t* data, size_t size) {
  const metafile::ByteSpan file(data, size);
  const bool emf = EmfOrWmf(file);
  EnsureGuiApplication();  // measuring what a WMF draws lays out its text
  const QSize s = emf ? metafile::EmfCanvasSize(file) : metafile::WmfCanvasSize(file);
  return {s.width(), s.height()};
}

TBitmap PlayMetafile(const uint8_t* data, size_t size) {
  return PlayMetafile(data, size, MetafileCanvasSize(data, size));
}

TBitmap PlayMetafile(const uint8_t* data, size_t size, MetafileSize bitmap) {
  const metafile::ByteSpan file(data, size);
  const bool emf = EmfOrWmf(file);
  CheckImageSize(bitmap.width, bitmap.height, 4);
  EnsureGuiApplication();  // text records need the fonts of a GUI application, whoever the caller is
  QImage canvas(bitmap.width, bitmap.height, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) throw ImageError("metafile picture: out of memory");
  canvas.fill(Qt::white);
  if (emf) {
    metafile::PlayEmf(file, canvas);
  } else {
    metafile::PlayWmf(file, canvas);
  }
  return FromQImage(canvas);
}

}  // namespace ravlo
