// JPEG through libjpeg-turbo, from memory. Grey files give Gray8, colour files R8G8B8 (the library writes
// blue, green, red directly), CMYK and YCCK files R8G8B8 through (255 - C)(255 - K) / 255.
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Ours longjmps back into one
// of the two small C-style steps below; nothing with a destructor lives between setjmp and libjpeg, and
// C++ exceptions are thrown only from our own frames. Warnings are dropped without a word.
//
// A truncated file loads as far as its data goes: the library fills the missing rows with grey, which is
// what a user who opens a half-downloaded photograph expects to see.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

// A progressive file may hold any number of scans, each a pass over the whole image; real encoders write
// about ten. More than this is a hostile file that would only burn time.
constexpr int kMaxScans = 500;

struct JpegSession {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
  bool created = false;
  bool cmyk = false;

  ~JpegSession() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

JpegSession& SessionOf(j_common_ptr cinfo) { return *static_cast<JpegSession*>(cinfo->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  JpegSession& s = SessionOf(cinfo);
  (*cinfo->err->format_message)(cinfo, s.message);
  std::longjmp(s.jump, 1);
}

void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}

void Progress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    JpegSession& s = SessionOf(cinfo);
    std::snprintf(s.message, sizeof s.message, "more than %d scans", kMaxScans);
    std::longjmp(s.jump, 1);
  }
}

// Reads the header and chooses the output colour space. Returns false after a library error.
bool ReadHeader(JpegSession& s, const uint8_t* data, unsigned long size) {
  if (setjmp(s.jump)) return false;
  s.created = true;  // destroying a struct whose creation failed half-way is safe
  jpeg_create_decompress(&s.cinfo);
  s.cinfo.progress = &s.progress;
  // Bounds the whole-image coefficient buffers of progressive and multi-scan files.
  s.cinfo.mem->max_memory_to_use = static_cast<long>(CurrentLimits().max_bytes);
  jpeg_mem_src(&s.cinfo, data, size);
  jpeg_read_header(&s.cinfo, TRUE);
  switch (s.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: s.cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_YCbCr: case JCS_RGB: s.cinfo.out_color_space = JCS_EXT_BGR; break;
    case JCS_CMYK: case JCS_YCCK: s.cinfo.out_color_space = JCS_CMYK; s.cmyk = true; break;
    default:
      std::snprintf(s.message, sizeof s.message, "unsupported colour space with %d components",
                    s.cinfo.num_components);
      return false;
  }
  jpeg_calc_output_dimensions(&s.cinfo);
  return true;
}

// Decodes every row: into `pixels` directly, or through `cmyk_row` for CMYK files.
bool ReadPixels(JpegSession& s, uint8_t* pixels, size_t stride, uint8_t* cmyk_row) {
  if (setjmp(s.jump)) return false;
  jpeg_start_decompress(&s.cinfo);
  const JDIMENSION width = s.cinfo.output_width;
  // Photoshop writes CMYK inverted and says so with its Adobe marker.
  const bool inverted = s.cinfo.saw_Adobe_marker;
  while (s.cinfo.output_scanline < s.cinfo.output_height) {
    uint8_t* row = pixels + static_cast<size_t>(s.cinfo.output_scanline) * stride;
    JSAMPROW target = s.cmyk ? cmyk_row : row;
    if (jpeg_read_scanlines(&s.cinfo, &target, 1) != 1) break;
    if (!s.cmyk) continue;
    for (JDIMENSION x = 0; x < width; ++x) {
      const uint8_t* p = cmyk_row + 4 * x;
      unsigned c = p[0], m = p[1], y = p[2], k = p[3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      // Now each value is 255 minus the ink: colour = (255 - ink)(255 - K) / 255, rounded.
      row[3 * x + 0] = static_cast<uint8_t>((y * k + 127) / 255);
      row[3 * x + 1] = static_cast<uint8_t>((m * k + 127) / 255);
      row[3 * x + 2] = static_cast<uint8_t>((c * k + 127) / 255);
    }
  }
  // Rows that never came (a stream that ends early) stay as allocated; finishing is not needed.
  jpeg_abort_decompress(&s.cinfo);
  return true;
}

}  // namespace

DecodedImage DecodeJpeg(Bytes data) {
  auto s = std::make_unique<JpegSession>();
  s->cinfo.err = jpeg_std_error(&s->err);
  s->err.error_exit = ErrorExit;
  s->err.emit_message = EmitMessage;
  s->err.output_message = OutputMessage;
  s->progress.progress_monitor = Progress;
  // ErrorExit finds the session through client_data, which jpeg_create_decompress keeps.
  s->cinfo.client_data = s.get();

  if (!ReadHeader(*s, data.data(), static_cast<unsigned long>(data.size())))
    throw ImageError(std::string("JPEG: ") + s->message);

  const int width = static_cast<int>(s->cinfo.output_width), height = static_cast<int>(s->cinfo.output_height);
  const bool grey = s->cinfo.out_color_space == JCS_GRAYSCALE;
  DecodedImage out;
  out.Allocate(width, height, grey ? Layout::Gray8 : Layout::R8G8B8);
  std::vector<uint8_t> cmyk_row(s->cmyk ? static_cast<size_t>(width) * 4 : 0);

  if (!ReadPixels(*s, out.pixels.data(), static_cast<size_t>(width) * BytesPerPixel(out.layout),
                  cmyk_row.data()))
    throw ImageError(std::string("JPEG: ") + s->message);
  return out;
}

}  // namespace ravlo
