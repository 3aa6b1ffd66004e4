/*
 * Tells EMF from WMF by the file's bytes, sizes a canvas with the matching function, plays the
 * records onto it and hands the result over as a TBitmap.
 */
#include "platform/qt/Metafile.h"

#include <QImage>

#include "platform/Error.h"
#include "platform/qt/QImageBridge.h"
#include "platform/qt/metafile/Players.h"

namespace ravlo {

TBitmap PlayMetafile(const uint8_t* data, size_t size) {
  const metafile::ByteSpan file(data, size);
  const bool emf = metafile::IsEmf(file);
  if (!emf && !metafile::IsWmf(file)) throw ImageError("not a WMF or EMF metafile");
  const QSize canvas_size = emf ? metafile::EmfCanvasSize(file) : metafile::WmfCanvasSize(file);
  QImage canvas(canvas_size, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) throw ImageError("metafile picture: out of memory");
  // A new QImage holds uninitialised pixels, so the fill has to come before playing.
  canvas.fill(Qt::white);
  if (emf) {
    metafile::PlayEmf(file, canvas);
  } else {
    metafile::PlayWmf(file, canvas);
  }
  return FromQImage(canvas);
}

}  // namespace ravlo
