// The loading step, and the resize step where it can run with it, as work without the host: what they make
// of one file. The batch runs it in place, or on a worker for the files ahead (Prefetch.h).
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "pipeline/Options.h"
#include "platform/Bitmap.h"
#include "platform/Metadata.h"

namespace ravlo {

struct PreparedFile {
  std::string path;
  // The loaded image (0 x 0 for an extension without a reader), or the resized one when `resized`.
  std::unique_ptr<TBitmap> bitmap;
  bool load_failed = false;
  bool resized = false;        // the resize step ran here: `bitmap` is its result unless it failed
  bool resize_failed = false;
  bool ended_early = false;    // the source ended before its last row (loaded from the rows decoded)
  int source_width = 0, source_height = 0;  // the image as loaded, before any resize
  ImageMetadata metadata;     // the source's EXIF, XMP and ICC blocks, as its reader found them
  std::string reason;          // why the load or the resize failed, in the reader's or kernel's words
};

// The extension of a path as the batch takes it: from the last dot of the file name on, dot included,
// case as written; "" when the name has no dot.
std::string ExtensionOf(const std::string& path);

// Loads `path` by its extension as the loading step does, with the metadata its source carries. With `resize`
// (the options the resize step will read), the picture is turned upright where those options ask for it and
// the resize step runs too; a source whose rows can come one after the other (readers/RowSource.h: JPEG, PNG,
// GIF, TIFF strips, BMP, Netpbm) and needs no turn is then decoded strip by strip into the resize, so that the
// full-size image never exists. Never throws.
PreparedFile PrepareFile(const std::string& path, const Options* resize);

// Turns a loaded picture upright by the orientation its source declares ("Поворачивать по EXIF"), when the
// orientation is not 1 and still pending; the metadata then records the turn as done. True when it turned.
// Runs before the resize step, so that the size rule sees the upright picture. Throws only when out of memory.
bool TurnUpright(TBitmap& bitmap, ImageMetadata& metadata);

// The resize step on a loaded bitmap: the stretch with the chosen filter (or none), then the sharpening.
// Throws on any failure (a bad size text included); the bitmap then keeps what it held.
void ResizeBitmap(TBitmap& bitmap, const Options& options);

// The resize step as the batch runs it: any failure only marks the file, so it comes back as its reason
// (nothing when the step worked). `stretched`: the stretch already ran as the image was decoded, only the
// sharpening is left.
std::optional<std::string> ResizeStep(TBitmap& bitmap, const Options& options, bool stretched = false);

}  // namespace ravlo
