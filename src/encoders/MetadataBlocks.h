// The source's metadata in the outputs: the blocks edited to describe the output (EditedMetadata), then
// stored into a finished file (WithMetadata). Colour values are not converted: the ICC profile travels
// with the pixels it describes.
#pragma once
#include "encoders/Writers.h"
#include "platform/Metadata.h"

namespace ravlo {

// The items of "Метаданные:", in their order: what of the source's metadata the outputs carry.
enum class MetadataPolicy { All = 0, NoGps = 1, None = 2 };

// Where an output format's files get the metadata: nowhere (the format has no room for it), stored into the
// finished file by WithMetadata (JPEG, PNG, TIFF, WebP), or by the format's writer through its own library
// (InWriter: WithMetadata leaves those files alone).
enum class OutputKind { NoMetadata, Jpeg, Png, Tiff, Webp, InWriter };

// The blocks as an output of width x height pixels carries them, for pixels already turned upright:
// EXIF and XMP orientation 1, their image sizes the output's (PixelXDimension/PixelYDimension always,
// ImageWidth/ImageLength where the source has them), no EXIF thumbnail (it would show the source's pixels,
// unturned and without the logo), and for NoGps no GPS in either block. The ICC profile is kept as it is;
// None gives empty blocks. Throws ImageError when a source block cannot be read: it cannot be edited,
// and storing it unedited would keep what the user asked to remove or a wrong orientation.
ImageMetadata EditedMetadata(const ImageMetadata& source, MetadataPolicy policy, int width, int height);

// The finished file with the blocks stored in it (the file's own metadata replaced). Empty blocks, and
// kinds without metadata or whose writer stores it, give the bytes unchanged. Throws ImageError when the
// file cannot take them.
FileBytes WithMetadata(FileBytes file, OutputKind kind, const ImageMetadata& blocks);

}  // namespace ravlo
