// The metadata blocks through libexiv2, all in memory: the EXIF block is parsed and encoded again by its
// TIFF-structure coder, the XMP packet by its XMP toolkit, and the finished file is opened from its bytes
// (a MemIo), given the blocks and read back.
#include "encoders/MetadataBlocks.h"

#include <cstring>
#include <mutex>
#include <string>
#include <zlib.h>

// libexiv2 0.27 hands images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

namespace ravlo {

namespace {

std::mutex xmp_lock;

void LockXmp(void*, bool lock) {
  if (lock) xmp_lock.lock();
  else xmp_lock.unlock();
}

// Once per process: the library's log is silenced (its warnings about odd input would land on the
// terminal; failures come back as exceptions) and its XMP toolkit starts with a lock for the namespace
// registry, which it shares between threads.
void StartExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize(LockXmp, nullptr);
  });
}

const Exiv2::byte* Bytes(const std::string& s) { return reinterpret_cast<const Exiv2::byte*>(s.data()); }

Exiv2::ExifData ParsedExif(const std::string& block, Exiv2::ByteOrder* order) {
  // The parser trusts its input to start with a TIFF header.
  const bool tiff_header = block.size() >= 8 && (block.compare(0, 4, "II*\0", 4) == 0 ||
                                                 block.compare(0, 4, "MM\0*", 4) == 0);
  if (!tiff_header) throw ImageError("the source's EXIF block does not start with a TIFF header");
  Exiv2::ExifData exif;
  const Exiv2::ByteOrder bo = Exiv2::ExifParser::decode(exif, Bytes(block), static_cast<uint32_t>(block.size()));
  if (order) *order = bo;
  return exif;
}

void SetIfPresent(Exiv2::ExifData& exif, const char* key, uint32_t value) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it != exif.end()) *it = value;
}

std::string EditedExif(const std::string& block, MetadataPolicy policy, int width, int height) {
  Exiv2::ByteOrder order = Exiv2::littleEndian;
  Exiv2::ExifData exif = ParsedExif(block, &order);
  if (policy == MetadataPolicy::NoGps) {
    for (auto it = exif.begin(); it != exif.end();)
      it = it->groupName() == "GPSInfo" || it->key() == "Exif.Image.GPSTag" ? exif.erase(it) : std::next(it);
  }
  // The thumbnail shows the source's pixels as stored: once the output is turned upright, resized and
  // stamped it is a picture of something else, and readers would show it sideways.
  Exiv2::ExifThumb(exif).erase();
  auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
  if (orientation != exif.end()) *orientation = static_cast<uint16_t>(1);
  exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(width);
  exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(height);
  SetIfPresent(exif, "Exif.Image.ImageWidth", static_cast<uint32_t>(width));
  SetIfPresent(exif, "Exif.Image.ImageLength", static_cast<uint32_t>(height));
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, order, exif);
  return std::string(blob.begin(), blob.end());
}

std::string EditedXmp(const std::string& packet, MetadataPolicy policy, int width, int height) {
  Exiv2::XmpData xmp;
  if (Exiv2::XmpParser::decode(xmp, packet) != 0) throw ImageError("the source's XMP packet cannot be read");
  if (policy == MetadataPolicy::NoGps) {
    for (auto it = xmp.begin(); it != xmp.end();)
      it = it->key().rfind("Xmp.exif.GPS", 0) == 0 ? xmp.erase(it) : std::next(it);
  }
  auto set = [&](const char* key, int value) {
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it != xmp.end()) it->setValue(std::to_string(value));
  };
  set("Xmp.tiff.Orientation", 1);
  set("Xmp.exif.PixelXDimension", width);
  set("Xmp.exif.PixelYDimension", height);
  set("Xmp.tiff.ImageWidth", width);
  set("Xmp.tiff.ImageLength", height);
  if (xmp.empty()) return {};
  std::string edited;
  if (Exiv2::XmpParser::encode(edited, xmp, Exiv2::XmpParser::useCompactFormat) != 0)
    throw ImageError("the source's XMP packet cannot be written again");
  return edited;
}

int ImageTypeOf(OutputKind kind) {
  switch (kind) {
    case OutputKind::Jpeg: return Exiv2::ImageType::jpeg;
    case OutputKind::Png: return Exiv2::ImageType::png;
    case OutputKind::Tiff: return Exiv2::ImageType::tiff;
    case OutputKind::Webp: return Exiv2::ImageType::webp;
    case OutputKind::NoMetadata:
    case OutputKind::InWriter: break;
  }
  return Exiv2::ImageType::none;
}

uint32_t BE32(const FileBytes& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
uint32_t LE32(const FileBytes& b, size_t at) {
  return b[at] | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
void PutBE32(FileBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// libexiv2 0.27 writes the PNG iCCP chunk with an empty profile name, which the format forbids (libpng and
// pngcheck reject the file): the chunk gets a name and its CRC again.
void NamePngProfile(FileBytes& png) {
  static const std::string kName = "ICC profile";
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = BE32(png, at);
    if (length > png.size() - at - 12) break;
    if (std::memcmp(&png[at + 4], "iCCP", 4) == 0 && length > 0 && png[at + 8] == 0) {
      png.insert(png.begin() + static_cast<std::ptrdiff_t>(at + 8), kName.begin(), kName.end());
      PutBE32(png, at, static_cast<uint32_t>(length + kName.size()));
      const size_t crc_at = at + 8 + length + kName.size();
      PutBE32(png, crc_at, static_cast<uint32_t>(crc32(0, &png[at + 4], static_cast<uInt>(crc_at - at - 4))));
      return;
    }
    at += 12 + length;
  }
}

// libexiv2 0.27 labels the WebP ICC chunk it writes "VP8X" in place of "ICCP" (the VP8X chunk itself comes
// first and has the ICC flag set): the second "VP8X" is relabelled.
void LabelWebpProfile(FileBytes& webp) {
  bool extended_seen = false;
  for (size_t at = 12; at + 8 <= webp.size();) {
    if (std::memcmp(&webp[at], "VP8X", 4) == 0) {
      if (extended_seen) {
        std::memcpy(&webp[at], "ICCP", 4);
        return;
      }
      extended_seen = true;
    }
    const size_t length = LE32(webp, at + 4);
    if (length > webp.size() - at - 8) break;
    at += 8 + length + (length & 1);
  }
}

}  // namespace

ImageMetadata EditedMetadata(const ImageMetadata& source, MetadataPolicy policy, int width, int height) {
  ImageMetadata out;
  out.orientation = 1;
  out.orientation_pending = false;
  if (policy == MetadataPolicy::None || source.Empty()) return out;
  StartExiv2();
  try {
    if (!source.exif.empty()) out.exif = EditedExif(source.exif, policy, width, height);
    if (!source.xmp.empty()) out.xmp = EditedXmp(source.xmp, policy, width, height);
  } catch (const Exiv2::AnyError& e) {
    throw ImageError(std::string("the source's metadata cannot be read: ") + e.what());
  }
  out.icc = source.icc;
  return out;
}

FileBytes WithMetadata(FileBytes file, OutputKind kind, const ImageMetadata& blocks) {
  const int type = ImageTypeOf(kind);
  if (blocks.Empty() || type == Exiv2::ImageType::none) return file;
  StartExiv2();
  try {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
    if (!image.get() || image->imageType() != type) throw ImageError("the written file is not of its own format");
    image->readMetadata();
    image->setExifData(blocks.exif.empty() ? Exiv2::ExifData() : ParsedExif(blocks.exif, nullptr));
    image->clearXmpData();
    if (!blocks.xmp.empty()) {
      // The packet as it is: no second pass through the XMP toolkit.
      image->writeXmpFromPacket(true);
      image->setXmpPacket(blocks.xmp);
    }
    image->clearIccProfile();
    if (!blocks.icc.empty()) {
      Exiv2::DataBuf icc(Bytes(blocks.icc), static_cast<long>(blocks.icc.size()));
      image->setIccProfile(icc, true);
    }
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf stored = io.read(static_cast<long>(io.size()));
    if (stored.size_ != static_cast<long>(io.size())) throw ImageError("the file with its metadata cannot be read back");
    FileBytes out(stored.pData_, stored.pData_ + stored.size_);
    if (!blocks.icc.empty() && kind == OutputKind::Png) NamePngProfile(out);
    if (!blocks.icc.empty() && kind == OutputKind::Webp) LabelWebpProfile(out);
    return out;
  } catch (const Exiv2::AnyError& e) {
    throw ImageError(std::string("the metadata cannot be stored in the file: ") + e.what());
  }
}

}  // namespace ravlo

#pragma GCC diagnostic pop
