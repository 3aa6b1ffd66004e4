// TBitmap <-> QImage, for the windows, the picture dialog's preview, text drawing and metafile playback.
#pragma once
#include <QImage>

#include "platform/Bitmap.h"

namespace ravlo {

// The bitmap's colours as a 24-bit QImage (any pixel format; indexed pixels through their palette).
QImage ToQImage(const TBitmap& bitmap);
// A 24-bit TBitmap of the image's colours (alpha is dropped, not blended).
TBitmap FromQImage(const QImage& image);

}  // namespace ravlo
