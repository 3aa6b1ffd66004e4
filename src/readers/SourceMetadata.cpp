/*
 * Collects the EXIF, XMP and ICC blocks of an image and its orientation, without decoding pixels.
 * ReadSourceMetadata takes the decoder, or finds it by the registry's byte tests, and hands the
 * bytes to the matching library: libexiv2, libavif, libheif or libjxl. Each reader fills the same
 * ImageMetadata, holds blocks to one size limit and brings EXIF to a form that starts at its TIFF
 * header, which ExifOrientation can parse. SetUpExiv2 has to run before other libexiv2 work, and
 * the functions that enter that library call it first. Exceptions end in the public functions,
 * which return an empty result or orientation 1 instead.
 */
#include "readers/SourceMetadata.h"

#include <avif/avif.h>
#include <jxl/decode.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Limits.h"
#include "readers/Decoders.h"
#include "readers/Registry.h"

// libexiv2 0.27 hands its images out as std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace ravlo {

namespace {

// No block we keep is larger: a bigger one is left out rather than held.
constexpr size_t kMaxBlock = 16u << 20;

// Byte order mark, then the number 42 in that order. Eight bytes are required because a TIFF
// header also holds the offset of its first directory.
bool IsTiffHeader(const uint8_t* p, size_t n) {
  return n >= 8 && ((p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
                    (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42));
}

// An EXIF payload as the containers store it, from its TIFF header on: bare, after "Exif\0\0" (JPEG, some
// WebP and AVIF writers), or after HEIF's four-byte offset to the header (HEIF items, JPEG XL boxes).
std::string ExifFromTiffHeader(const uint8_t* p, size_t n) {
  // Tested before anything is copied. An empty string stands for "no usable EXIF" throughout,
  // whether the payload is too large, too short or unrecognised.
  if (n > kMaxBlock) return {};
  if (IsTiffHeader(p, n)) return std::string(reinterpret_cast<const char*>(p), n);
  if (n >= 6 && std::memcmp(p, "Exif\0\0", 6) == 0) return ExifFromTiffHeader(p + 6, n - 6);
  if (n >= 4) {
    // The offset is big-endian and counts from the end of its own four bytes. With 00 00 00 06,
    // then "Exif\0\0", then the header, it skips the six prefix bytes and lands on the header at
    // byte 10.
    const uint32_t offset = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    // Compared with what is left after the four bytes, so the pointer below cannot pass the end of
    // the payload.
    if (offset <= n - 4) {
      const uint8_t* at = p + 4 + offset;
      const size_t left = n - 4 - offset;
      if (IsTiffHeader(at, left)) return std::string(reinterpret_cast<const char*>(at), left);
      // Covers an offset that points at the "Exif\0\0" prefix instead of the header behind it,
      // such as an offset of 0.
      if (left >= 6 && std::memcmp(at, "Exif\0\0", 6) == 0 && IsTiffHeader(at + 6, left - 6))
        return std::string(reinterpret_cast<const char*>(at + 6), left - 6);
    }
  }
  return {};
}

// Values outside 1 to 8 become 1, the upright orientation, so callers need not check the range.
int ValidOrientation(long v) { return v >= 1 && v <= 8 ? static_cast<int>(v) : 1; }

int OrientationOf(const Exiv2::ExifData& exif) {
  const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
  // A key may be present with no values, and converting it to a number needs at least one.
  if (it == exif.end() || it->count() == 0) return 1;
  return ValidOrientation(it->toLong());
}

// libexiv2 reports through its own log and needs its XMP toolkit set up once, with a lock, before threads
// parse XMP side by side.
std::mutex xmp_toolkit;
// The callback form that XmpParser::initialize expects; data is the mutex registered with it in
// SetUpExiv2, which therefore has to live as long as the library is in use.
void LockXmpToolkit(void* data, bool lock) {
  auto* m = static_cast<std::mutex*>(data);
  if (lock) m->lock();
  else m->unlock();
}
void SetUpExiv2() {
  // call_once makes threads that arrive together wait until the setup is complete, so none of them
  // parses before the lock is registered.
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize(LockXmpToolkit, &xmp_toolkit);
  });
}

// The tags of a TIFF file that describe its own pixels (strips, tiles, samples, its XMP and ICC blocks kept
// apart): they say nothing about another file's pixels, so a TIFF source's EXIF block goes without them.
bool IsTiffStructureTag(uint16_t tag) {
  static constexpr uint16_t kTags[] = {
      0x00FE, 0x00FF, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107, 0x0108, 0x0109, 0x010A, 0x0111, 0x0115,
      0x0116, 0x0117, 0x0118, 0x0119, 0x011C, 0x0122, 0x0123, 0x0124, 0x0125, 0x013D, 0x0140, 0x0141, 0x0142,
      0x0143, 0x0144, 0x0145, 0x014A, 0x014C, 0x0152, 0x0153, 0x0154, 0x0155, 0x015B, 0x0200, 0x0201, 0x0202,
      0x0211, 0x0212, 0x0213, 0x0214, 0x02BC, 0x8649, 0x8773, 0x935C};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// Fills the orientation and the three blocks from an image that libexiv2 has opened. Errors leave
// as exceptions, so a caller has to discard a partly filled result.
void ReadWithExiv2(Exiv2::Image& image, ImageMetadata& m) {
  image.readMetadata();
  // A copy, so dropping tags below does not alter the image object's own data.
  Exiv2::ExifData exif = image.exifData();
  if (image.imageType() == Exiv2::ImageType::tiff) {
    for (auto it = exif.begin(); it != exif.end();) {
      const std::string group = it->groupName();
      // In a TIFF the other groups are left out altogether, whichever tags they hold; these four
      // are kept.
      const bool other_page = group != "Image" && group != "Photo" && group != "GPSInfo" && group != "Iop";
      // erase returns the element after the removed one, so the iterator is advanced only when a
      // tag is kept. Stepping after an erase would skip the next tag.
      if (other_page || (group == "Image" && IsTiffStructureTag(it->tag()))) it = exif.erase(it);
      else ++it;
    }
  }
  // Read from the filtered tags: the orientation tag is not in the structure list and so survives.
  m.orientation = OrientationOf(exif);
  if (!exif.empty()) {
    Exiv2::Blob blob;
    // The block is encoded anew in the file's own byte order, or in little-endian where the image
    // reports none.
    const Exiv2::ByteOrder order =
        image.byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian : image.byteOrder();
    Exiv2::ExifParser::encode(blob, order, exif);
    if (blob.size() <= kMaxBlock) m.exif.assign(blob.begin(), blob.end());
  }
  if (image.xmpPacket().size() <= kMaxBlock) m.xmp = image.xmpPacket();
  const Exiv2::DataBuf* icc = image.iccProfile();
  if (icc && icc->pData_ && icc->size_ > 0 && static_cast<size_t>(icc->size_) <= kMaxBlock)
    m.icc.assign(reinterpret_cast<const char*>(icc->pData_), static_cast<size_t>(icc->size_));
}

void ReadWithLibavif(Bytes data, ImageMetadata& m) {
  struct Free {
    void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
  };
  const std::unique_ptr<avifDecoder, Free> dec(avifDecoderCreate());
  if (!dec) return;
  const ImageLimits& limits = CurrentLimits();
  dec->maxThreads = 1;
  // Both limits are capped as 64-bit values before the cast, so a very large setting becomes the
  // cap instead of wrapping round to a small number.
  dec->imageSizeLimit = static_cast<uint32_t>(std::min<int64_t>(limits.max_pixels, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
  dec->imageDimensionLimit = static_cast<uint32_t>(std::min<int64_t>(limits.max_side, UINT32_MAX));
  dec->strictFlags = AVIF_STRICT_DISABLED;
  // Parsing reads the container and its properties but decodes no picture. The decoder reads from
  // the caller's memory, so data has to stay valid until dec is gone.
  if (avifDecoderSetIOMemory(dec.get(), data.data(), data.size()) != AVIF_RESULT_OK ||
      avifDecoderParse(dec.get()) != AVIF_RESULT_OK)
    return;
  const avifImage* image = dec->image;
  m.exif = ExifFromTiffHeader(image->exif.data, image->exif.size);
  if (image->xmp.size <= kMaxBlock) m.xmp.assign(reinterpret_cast<const char*>(image->xmp.data), image->xmp.size);
  if (image->icc.size <= kMaxBlock) m.icc.assign(reinterpret_cast<const char*>(image->icc.data), image->icc.size);
  const bool irot = image->transformFlags & AVIF_TRANSFORM_IROT, imir = image->transformFlags & AVIF_TRANSFORM_IMIR;
  // The container's own rotation or mirror takes precedence over EXIF. Where just one is present,
  // the other goes in as its neutral value: 0 turns, or mirror -1.
  m.orientation = irot || imir ? OrientationOfHeifTransform(irot ? image->irot.angle : 0, imir ? image->imir.mode : -1)
                               : ExifOrientation(m.exif);
}

void ReadWithLibheif(Bytes data, ImageMetadata& m) {
  struct Free {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
  };
  const std::unique_ptr<heif_context, Free> ctx(heif_context_alloc());
  if (!ctx) return;
  heif_context_set_maximum_image_size_limit(ctx.get(),
                                            static_cast<int>(std::min<int64_t>(CurrentLimits().max_side, INT32_MAX)));
  // The context refers to the caller's bytes instead of copying them, so data has to outlive it.
  if (heif_context_read_from_memory_without_copy(ctx.get(), data.data(), data.size(), nullptr).code != heif_error_Ok)
    return;
  heif_image_handle* raw = nullptr;
  if (heif_context_get_primary_image_handle(ctx.get(), &raw).code != heif_error_Ok || !raw) return;
  // Declared after ctx, so the handle is released before the context it came from.
  const std::unique_ptr<heif_image_handle, Free> handle(raw);

  // Fetches one metadata item. An item that is empty, over the limit or unreadable gives an empty
  // string, which the loop below treats as not found.
  auto block = [&](heif_item_id id) {
    std::string bytes;
    const size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
    if (size == 0 || size > kMaxBlock) return bytes;
    bytes.resize(size);
    if (heif_image_handle_get_metadata(handle.get(), id, bytes.data()).code != heif_error_Ok) bytes.clear();
    return bytes;
  };
  const int count = heif_image_handle_get_number_of_metadata_blocks(handle.get(), nullptr);
  // The clamp turns a negative count into no items and keeps a damaged file from asking for a huge
  // list.
  std::vector<heif_item_id> ids(static_cast<size_t>(std::clamp(count, 0, 1024)));
  if (!ids.empty())
    heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), nullptr, ids.data(), static_cast<int>(ids.size()));
  for (const heif_item_id id : ids) {
    const char* type = heif_image_handle_get_metadata_type(handle.get(), id);
    const char* content = heif_image_handle_get_metadata_content_type(handle.get(), id);
    // The first usable block of each kind wins. If an Exif item yields no TIFF header, m.exif
    // stays empty and a later item still gets its chance.
    if (m.exif.empty() && type && std::strcmp(type, "Exif") == 0) {
      const std::string bytes = block(id);
      m.exif = ExifFromTiffHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } else if (m.xmp.empty() && type && std::strcmp(type, "mime") == 0 && content &&
               std::strcmp(content, "application/rdf+xml") == 0) {
      m.xmp = block(id);
    }
  }
  const heif_color_profile_type profile = heif_image_handle_get_color_profile_type(handle.get());
  // These two types carry raw ICC bytes. With other types m.icc stays empty.
  if (profile == heif_color_profile_type_prof || profile == heif_color_profile_type_rICC) {
    const size_t size = heif_image_handle_get_raw_color_profile_size(handle.get());
    if (size > 0 && size <= kMaxBlock) {
      m.icc.resize(size);
      if (heif_image_handle_get_raw_color_profile(handle.get(), m.icc.data()).code != heif_error_Ok) m.icc.clear();
    }
  }
  m.orientation = ExifOrientation(m.exif);
}

void ReadWithLibjxl(Bytes data, ImageMetadata& m) {
  struct Free {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
  };
  const std::unique_ptr<JxlDecoder, Free> dec(JxlDecoderCreate(nullptr));
  if (!dec) return;
  // A bare code stream has no boxes: its header and colour encoding are all there is to read.
  const bool container = data.size() >= 12 && std::memcmp(data.data() + 4, "JXL ", 4) == 0;
  // Events and box decompression are set before the first JxlDecoderProcessInput call. With
  // decompression on, a Brotli-compressed Exif or XML box is delivered as its plain content.
  if (JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                               (container ? JXL_DEC_BOX : 0)) != JXL_DEC_SUCCESS ||
      (container && JxlDecoderSetDecompressBoxes(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS) ||
      JxlDecoderSetInput(dec.get(), data.data(), data.size()) != JXL_DEC_SUCCESS)
    return;
  // The whole input has been given, and closing it lets the decoder tell the end of the last box
  // from a pause before more bytes.
  JxlDecoderCloseInput(dec.get());

  std::vector<uint8_t> box;
  std::string* target = nullptr;  // the block the current box fills, or null
  // There is no event for the end of a box, so this runs when the next box starts and once more at
  // the end. Releasing the buffer returns its unused byte count: 4096 bytes with 4000 unused leave
  // a payload of 96. Does nothing when the current box is not one being kept.
  auto finish_box = [&] {
    if (!target) return;
    box.resize(box.size() - JxlDecoderReleaseBoxBuffer(dec.get()));
    if (target == &m.exif) m.exif = ExifFromTiffHeader(box.data(), box.size());
    else m.xmp.assign(box.begin(), box.end());
    target = nullptr;
  };
  // The bound makes the loop end even if a file produces events without number.
  for (int events = 0; events < 100000; ++events) {
    switch (JxlDecoderProcessInput(dec.get())) {
      case JXL_DEC_BASIC_INFO: {
        JxlBasicInfo info;
        if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) return;
        // Provisional for a container: an EXIF block found later replaces it on success.
        m.orientation = ValidOrientation(static_cast<long>(info.orientation));
        break;
      }
      case JXL_DEC_COLOR_ENCODING: {
        // An ICC profile only where the file embeds one (not for a colour space named by its enumeration).
        JxlColorEncoding named;
        size_t size = 0;
        if (JxlDecoderGetColorAsEncodedProfile(dec.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &named) !=
                JXL_DEC_SUCCESS &&
            JxlDecoderGetICCProfileSize(dec.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &size) ==
                JXL_DEC_SUCCESS &&
            size > 0 && size <= kMaxBlock) {
          m.icc.resize(size);
          if (JxlDecoderGetColorAsICCProfile(dec.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                             reinterpret_cast<uint8_t*>(m.icc.data()), size) != JXL_DEC_SUCCESS)
            m.icc.clear();
        }
        // Nothing further is wanted from a bare code stream, so the picture data is not processed.
        if (!container) return;
        break;
      }
      case JXL_DEC_BOX: {
        // Has to come before the new box is looked at, because the previous box's buffer is still
        // held by the decoder and target still names its block.
        finish_box();
        JxlBoxType type;
        // The last argument asks for the type of the decompressed content, so a compressed Exif
        // box is also reported as "Exif".
        if (JxlDecoderGetBoxType(dec.get(), type, JXL_TRUE) != JXL_DEC_SUCCESS) return;
        if ((std::memcmp(type, "Exif", 4) == 0 && m.exif.empty()) || (std::memcmp(type, "xml ", 4) == 0 && m.xmp.empty())) {
          // The condition above lets just "Exif" and "xml " through, so the first letter tells
          // them apart.
          target = type[0] == 'E' ? &m.exif : &m.xmp;
          box.assign(4096, 0);
          if (JxlDecoderSetBoxBuffer(dec.get(), box.data(), box.size()) != JXL_DEC_SUCCESS) return;
        }
        break;
      }
      case JXL_DEC_BOX_NEED_MORE_OUTPUT: {
        // The buffer is released before the resize, which may move the memory. Filling then goes
        // on behind the bytes already written: a full 4096 becomes 8192, with the next byte at
        // 4096. Doubling stops once it would exceed kMaxBlock, so the buffer can reach 16 MiB but
        // not pass it.
        const size_t used = box.size() - JxlDecoderReleaseBoxBuffer(dec.get());
        if (!target || box.size() * 2 > kMaxBlock) {  // too large to keep: the rest of the file goes unread
          target = nullptr;
          return;
        }
        box.resize(box.size() * 2);
        if (JxlDecoderSetBoxBuffer(dec.get(), box.data() + used, box.size() - used) != JXL_DEC_SUCCESS) return;
        break;
      }
      case JXL_DEC_SUCCESS:
        finish_box();
        // The orientation the EXIF block declares, as for every other format; libjxl has applied the code
        // stream's own one, which the file's readers follow.
        if (!m.exif.empty()) m.orientation = ExifOrientation(m.exif);
        return;
      default:  // an error, a file cut short, or anything unexpected: what was read stays
        // A box still being filled is dropped, since finish_box is what copies a box into the
        // result.
        target = nullptr;
        return;
    }
  }
}

bool ReadsWithExiv2(SourceDecoder d) { return d == DecodeJpeg || d == DecodePng || d == DecodeTiff || d == DecodeWebp; }

}  // namespace

int OrientationOfHeifTransform(int quarter_turns_anticlockwise, int mirror) {
  // Rows: the quarter turns; columns: no mirror, top and bottom exchanged, left and right exchanged.
  static constexpr int kTable[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
  // Brings any count into 0 to 3, negative ones too: -1 gives 3.
  const int turns = ((quarter_turns_anticlockwise % 4) + 4) % 4;
  // Mirror 0 selects the second column, 1 the third and anything else the first. One turn without
  // a mirror gives 8, and the same turn with mirror 0 gives 5.
  return kTable[turns][mirror == 0 ? 1 : mirror == 1 ? 2 : 0];
}

// Expects a block that starts at its TIFF header, as ExifFromTiffHeader returns it. An empty
// block, one that cannot be parsed or one without the tag gives 1.
int ExifOrientation(const std::string& exif) {
  if (exif.empty()) return 1;
  try {
    SetUpExiv2();
    Exiv2::ExifData data;
    Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte*>(exif.data()),
                              static_cast<uint32_t>(exif.size()));
    return OrientationOf(data);
  } catch (...) {
    return 1;
  }
}

ImageMetadata ReadSourceMetadata(Bytes data, SourceDecoder decoder) {
  if (!decoder) {
    // There is no file name here, so the bytes alone decide, in registry order as in the second
    // pass of ChooseFormat. If no test accepts them, decoder stays null, no reader runs and the
    // blocks stay empty.
    const Bytes head = data.first(std::min(data.size(), kProbeBytes));
    for (const FormatEntry& f : FormatRegistry()) {
      if (f.accepts && f.accepts(head)) {
        decoder = f.decode;
        break;
      }
    }
  }
  ImageMetadata m;
  // The decoders that turn the picture themselves.
  const bool turned_by_decoder = decoder == DecodeHeif || decoder == DecodeJxl;
  try {
    if (ReadsWithExiv2(decoder)) {
      SetUpExiv2();
      const Exiv2::Image::AutoPtr image =
          Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data.data()), static_cast<long>(data.size()));
      if (image.get()) ReadWithExiv2(*image, m);
    } else if (decoder == DecodeAvif) {
      ReadWithLibavif(data, m);
    } else if (decoder == DecodeHeif) {
      ReadWithLibheif(data, m);
    } else if (decoder == DecodeJxl) {
      ReadWithLibjxl(data, m);
    }
  } catch (...) {
    // A reader may have stored some blocks before it threw, so the result is reset as a whole.
    m = ImageMetadata{};  // a damaged file: none of its blocks
  }
  // Set after the try block, so that the reset above cannot wipe it. It is true when the decoder
  // leaves the turning to be done, also for an unrecognised file.
  m.orientation_pending = !turned_by_decoder;
  return m;
}

ImageMetadata ReadSourceMetadataOfFile(const std::string& path) {
  ImageMetadata m;
  try {
    SetUpExiv2();
    // libexiv2 opens the path and recognises the format by itself, without the registry or the
    // other libraries. The false argument keeps it from using curl.
    const Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path, false);
    if (image.get()) ReadWithExiv2(*image, m);
  } catch (...) {
    m = ImageMetadata{};
  }
  return m;
}

}  // namespace ravlo

#pragma GCC diagnostic pop
