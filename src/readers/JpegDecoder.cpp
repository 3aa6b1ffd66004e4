// JPEG through libjpeg-turbo, from memory. Grey files give Gray8, colour files R8G8B8 (the library writes
// blue, green, red directly), CMYK and YCCK files R8G8B8 through (255 - C)(255 - K) / 255.
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Ours longjmps back into one
// of the small C-style steps below; nothing with a destructor lives between setjmp and libjpeg, and
// C++ exceptions are thrown only from our own frames. Warnings are dropped without a word.
//
// A truncated file loads as far as its data goes: the library fills the missing rows with grey, which is
// what a user who opens a half-downloaded photograph expects to see.
#include <csetjmp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"
#include "readers/JpegRows.h"

namespace ravlo {

// One decompression and what its error handler needs.
struct JpegSession {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
  bool created = false;
  bool cmyk = false;
  bool ended_early = false;  // the data ran out and the library went on with an end marker of its own

  ~JpegSession() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

namespace {

// A progressive file may hold any number of scans, each a pass over the whole image; real encoders write
// about ten. More than this is a hostile file that would only burn time.
constexpr int kMaxScans = 500;

JpegSession& SessionOf(j_common_ptr cinfo) { return *static_cast<JpegSession*>(cinfo->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  JpegSession& s = SessionOf(cinfo);
  (*cinfo->err->format_message)(cinfo, s.message);
  std::longjmp(s.jump, 1);
}

// Warnings are dropped, but for the one that says the data ran out: the rest of the picture is then the
// library's fill, which the user is told about.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) SessionOf(cinfo).ended_early = true;
}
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

// Starts decompressing. Returns false after a library error.
bool Start(JpegSession& s) {
  if (setjmp(s.jump)) return false;
  jpeg_start_decompress(&s.cinfo);
  return true;
}

// Sets the output to 1/denominator of the image's size. Returns false after a library error.
bool Rescale(JpegSession& s, unsigned denominator) {
  if (setjmp(s.jump)) return false;
  s.cinfo.scale_num = 1;
  s.cinfo.scale_denom = denominator;
  jpeg_calc_output_dimensions(&s.cinfo);
  return true;
}

// Decodes up to `count` rows into rows[0..count): directly, or through `cmyk_row` for CMYK files. Sets
// `*done` to the rows that came; returns false after a library error.
bool ReadRows(JpegSession& s, uint8_t* const* rows, int count, uint8_t* cmyk_row, int* done) {
  *done = 0;
  if (setjmp(s.jump)) return false;
  const JDIMENSION width = s.cinfo.output_width;
  // Photoshop writes CMYK inverted and says so with its Adobe marker.
  const bool inverted = s.cinfo.saw_Adobe_marker;
  while (*done < count && s.cinfo.output_scanline < s.cinfo.output_height) {
    uint8_t* row = rows[*done];
    JSAMPROW target = s.cmyk ? cmyk_row : row;
    if (jpeg_read_scanlines(&s.cinfo, &target, 1) != 1) break;
    ++*done;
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
  return true;
}

}  // namespace

JpegRows::JpegRows(Bytes data) : s_(std::make_unique<JpegSession>()) {
  JpegSession& s = *s_;
  s.cinfo.err = jpeg_std_error(&s.err);
  s.err.error_exit = ErrorExit;
  s.err.emit_message = EmitMessage;
  s.err.output_message = OutputMessage;
  s.progress.progress_monitor = Progress;
  // ErrorExit finds the session through client_data, which jpeg_create_decompress keeps.
  s.cinfo.client_data = &s;
  if (!ReadHeader(s, data.data(), static_cast<unsigned long>(data.size())))
    throw ImageError(std::string("JPEG: ") + s.message);
  if (s.cmyk) cmyk_row_.resize(static_cast<size_t>(s.cinfo.output_width) * 4);
}

JpegRows::~JpegRows() = default;

void JpegRows::DecodeApproximately() {
  if (started_) throw ImageError("JPEG: the decode is chosen before the first row");
  s_->cinfo.dct_method = JDCT_IFAST;
  s_->cinfo.do_fancy_upsampling = FALSE;
}

void JpegRows::ReduceBy(int denominator) {
  if (started_) throw ImageError("JPEG: the scale is chosen before the first row");
  if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8)
    throw ImageError("JPEG: the scale is 1/1, 1/2, 1/4 or 1/8");
  JpegSession& s = *s_;
  if (!Rescale(s, static_cast<unsigned>(denominator))) throw ImageError(std::string("JPEG: ") + s.message);
  if (s.cmyk) cmyk_row_.resize(static_cast<size_t>(s.cinfo.output_width) * 4);
}

int JpegRows::Width() const { return static_cast<int>(s_->cinfo.output_width); }
int JpegRows::Height() const { return static_cast<int>(s_->cinfo.output_height); }
bool JpegRows::Grey() const { return s_->cinfo.out_color_space == JCS_GRAYSCALE; }
bool JpegRows::EndedEarly() const { return s_->ended_early; }

int JpegRows::Read(uint8_t* const* rows, int count) {
  if (!started_) {
    if (!Start(*s_)) throw ImageError(std::string("JPEG: ") + s_->message);
    started_ = true;
  }
  int done = 0;
  if (!ReadRows(*s_, rows, count, cmyk_row_.data(), &done)) throw ImageError(std::string("JPEG: ") + s_->message);
  if (done < count && s_->cinfo.output_scanline < s_->cinfo.output_height) s_->ended_early = true;
  return done;
}

DecodedImage DecodeJpeg(Bytes data) {
  JpegRows jpeg(data);
  DecodedImage out;
  out.Allocate(jpeg.Width(), jpeg.Height(), jpeg.Grey() ? Layout::Gray8 : Layout::R8G8B8);
  // Rows that never come (a stream that ends early) stay as allocated.
  for (int y = 0; y < out.height; ++y) {
    uint8_t* row = out.Row(y);
    if (jpeg.Read(&row, 1) != 1) break;
  }
  out.ended_early = jpeg.EndedEarly();
  return out;
}

TBitmap DecodeJpegToBitmap(JpegRows& jpeg) {
  const int width = jpeg.Width(), height = jpeg.Height();
  TBitmap bmp(width, height, jpeg.Grey() ? PixelFormat::pf8bit : PixelFormat::pf24bit, TBitmap::Uninitialised{});
  if (jpeg.Grey()) bmp.Colors() = GreyPalette256();
  int y = 0;
  while (y < height) {
    uint8_t* rows[16];
    const int n = std::min(16, height - y);
    for (int r = 0; r < n; ++r) rows[r] = bmp.ScanLine(y + r);
    const int got = jpeg.Read(rows, n);
    y += got;
    if (got < n) break;
  }
  // Rows that never came (a stream that ends early) are black, as in the decoded image.
  const size_t row_bytes = static_cast<size_t>(width) * (jpeg.Grey() ? 1 : 3);
  for (; y < height; ++y) std::memset(bmp.ScanLine(y), 0, row_bytes);
  return bmp;
}

TBitmap DecodeJpegToBitmap(Bytes data) {
  JpegRows jpeg(data);
  return DecodeJpegToBitmap(jpeg);
}

}  // namespace ravlo
