// TIFF through libtiff, written to memory: one RGB image, 8 bits per sample, contiguous samples, top-left
// orientation, LZW, libtiff's default strip size (every row lands in some strip). Every pixel layout is
// written as the colours it shows; the fourth byte of a 32-bit image is not kept, since it means alpha
// only for some sources.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <tiffio.h>

#include "encoders/Writers.h"
#include "platform/Limits.h"

namespace ravlo {

namespace {

struct MemoryFile {
  FileBytes bytes;
  toff_t pos = 0;
};

tsize_t ReadProc(thandle_t h, tdata_t buf, tsize_t size) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  if (size <= 0 || f->pos >= f->bytes.size()) return 0;
  const size_t n = std::min<size_t>(static_cast<size_t>(size), f->bytes.size() - f->pos);
  std::memcpy(buf, f->bytes.data() + f->pos, n);
  f->pos += n;
  return static_cast<tsize_t>(n);
}

tsize_t WriteProc(thandle_t h, tdata_t buf, tsize_t size) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  if (size <= 0) return 0;
  const size_t end = f->pos + static_cast<size_t>(size);
  try {
    if (end > f->bytes.size()) f->bytes.resize(end);
  } catch (const std::bad_alloc&) {
    return -1;  // libtiff reports the failed write itself
  }
  std::memcpy(f->bytes.data() + f->pos, buf, static_cast<size_t>(size));
  f->pos = end;
  return size;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(f->pos)
                 : whence == SEEK_END ? static_cast<int64_t>(f->bytes.size()) : 0;
  const int64_t target = base + static_cast<int64_t>(off);
  if (target < 0) return static_cast<toff_t>(-1);
  f->pos = static_cast<toff_t>(target);
  return f->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

// libtiff's messages of this file: the first error is kept for our own message, nothing is printed.
int KeepMessage(TIFF*, void* user_data, const char* module, const char* fmt, va_list ap) {
  std::string* message = static_cast<std::string*>(user_data);
  if (message && message->empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    *message = std::string(module ? module : "") + ": " + text;
  }
  return 1;
}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

FileBytes EncodeTiff(const TBitmap& bitmap) {
  CheckImageSize(bitmap.Width(), bitmap.Height(), 3);
  MemoryFile file;
  std::string message;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) throw ImageError("TIFF writer: out of memory");
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepMessage, &message);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
  TIFF* tif = TIFFClientOpenExt("output", "w", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (!tif) throw ImageError("TIFF writer: cannot start the file " + message);
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bitmap.Width())) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(bitmap.Height())) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.Width()) * 3);
  for (int y = 0; ok && y < bitmap.Height(); ++y) {
    bitmap.ReadRowBGR(y, row.data());
    for (int x = 0; x < bitmap.Width(); ++x) std::swap(row[3 * x], row[3 * x + 2]);
    ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  ok = ok && TIFFWriteDirectory(tif);
  TIFFClose(tif);
  if (!ok) throw ImageError("TIFF writer: the image could not be written " + message);
  return std::move(file.bytes);
}

}  // namespace ravlo
