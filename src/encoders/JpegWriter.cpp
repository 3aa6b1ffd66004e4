// JPEG through libjpeg: the library's defaults, three components from RGB, quality through the
// quality-scaling call with baseline tables, not progressive. Every pixel layout is written as the colours
// it shows (a 32-bit image as its colour bytes, the fourth byte ignored; indexed images through their palette).
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#include "encoders/Writers.h"
#include "platform/Limits.h"

namespace ravlo {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// A growing output buffer of our own, freed by the caller on every path.
struct MemoryDestination {
  jpeg_destination_mgr pub;
  unsigned char* data = nullptr;
  size_t size = 0;  // bytes allocated
};

void InitDestination(j_compress_ptr cinfo) {
  MemoryDestination* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  d->pub.next_output_byte = d->data;
  d->pub.free_in_buffer = d->size;
}

boolean GrowDestination(j_compress_ptr cinfo) {
  MemoryDestination* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  const size_t used = d->size;
  unsigned char* bigger = static_cast<unsigned char*>(std::realloc(d->data, d->size * 2));
  if (!bigger) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  d->data = bigger;
  d->size *= 2;
  d->pub.next_output_byte = d->data + used;
  d->pub.free_in_buffer = d->size - used;
  return TRUE;
}

void TermDestination(j_compress_ptr) {}

void OnError(j_common_ptr cinfo) {
  ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// The libjpeg part; no object with a destructor lives here, since a library error jumps out of it.
// Returns false with err->message set on failure.
bool Compress(const TBitmap& bitmap, int quality, uint8_t* row, ErrorManager* err, MemoryDestination* dest) {
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&err->pub);
  err->pub.error_exit = OnError;
  if (setjmp(err->jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  cinfo.dest = &dest->pub;
  cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
  cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < bitmap.Height(); ++y) {
    bitmap.ReadRowBGR(y, row);
    for (int x = 0; x < bitmap.Width(); ++x) std::swap(row[3 * x], row[3 * x + 2]);
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

FileBytes EncodeJpeg(const TBitmap& bitmap, int quality) {
  CheckImageSize(bitmap.Width(), bitmap.Height(), 3);
  if (bitmap.Width() > JPEG_MAX_DIMENSION || bitmap.Height() > JPEG_MAX_DIMENSION)
    throw ImageError("image too large for JPEG");
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.Width()) * 3);
  ErrorManager err{};
  MemoryDestination dest;
  dest.pub.init_destination = InitDestination;
  dest.pub.empty_output_buffer = GrowDestination;
  dest.pub.term_destination = TermDestination;
  dest.size = 65536;
  dest.data = static_cast<unsigned char*>(std::malloc(dest.size));
  if (!dest.data) throw ImageError("JPEG writer: out of memory");
  const bool ok = Compress(bitmap, quality, row.data(), &err, &dest);
  FileBytes bytes;
  if (ok) bytes.assign(dest.data, dest.pub.next_output_byte);
  std::free(dest.data);
  if (!ok) throw ImageError(std::string("JPEG writer: ") + err.message);
  return bytes;
}

}  // namespace ravlo
