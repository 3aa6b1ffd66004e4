// JPEG 2000 through OpenJPEG: a JP2 file (not a bare code stream), lossy, one quality layer, rate
// allocation by distortion, 6 resolution levels and the compression ratio of the output quality 80.
// OpenJPEG refuses more resolution levels than an image's sides allow (each level halves them, and the
// smallest must keep at least one pixel), so an image smaller than 32 pixels on a side gets as many levels
// as it allows. Every pixel layout is written as the colours it shows (the fourth byte of a 32-bit image is
// not kept).
#include <algorithm>
#include <cstring>
#include <memory>
#include <openjpeg.h>

#include "encoders/Writers.h"
#include "platform/Limits.h"

namespace ravlo {

namespace {

constexpr int kResolutionLevels = 6;
constexpr int kQuality = 80;

struct MemoryStream {
  FileBytes bytes;
  size_t pos = 0;
};

OPJ_SIZE_T WriteProc(void* buffer, OPJ_SIZE_T size, void* user) {
  MemoryStream* s = static_cast<MemoryStream*>(user);
  try {
    if (s->pos + size > s->bytes.size()) s->bytes.resize(s->pos + size);
  } catch (const std::bad_alloc&) {
    return static_cast<OPJ_SIZE_T>(-1);
  }
  std::memcpy(s->bytes.data() + s->pos, buffer, size);
  s->pos += size;
  return size;
}

OPJ_OFF_T SkipProc(OPJ_OFF_T offset, void* user) {
  MemoryStream* s = static_cast<MemoryStream*>(user);
  if (offset < 0 && static_cast<size_t>(-offset) > s->pos) return -1;
  s->pos = static_cast<size_t>(static_cast<OPJ_OFF_T>(s->pos) + offset);
  return offset;
}

OPJ_BOOL SeekProc(OPJ_OFF_T offset, void* user) {
  if (offset < 0) return OPJ_FALSE;
  static_cast<MemoryStream*>(user)->pos = static_cast<size_t>(offset);
  return OPJ_TRUE;
}

void KeepMessage(const char* msg, void* client_data) {
  std::string* m = static_cast<std::string*>(client_data);
  if (m->empty() && msg) {
    *m = msg;
    while (!m->empty() && (m->back() == '\n' || m->back() == ' ')) m->pop_back();
  }
}
void Ignore(const char*, void*) {}

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};

// The compression ratio for an image of width x height: raw bytes over the byte budget of the quality.
double Jp2CompressionRatio(int width, int height) {
  const double n = static_cast<double>(width) * height * 3;
  const int c = 3;
  const double q = 115 - kQuality;
  return n / (n * 100 / (q * q) + 550 + 142 * (c - 1));
}

// The resolution levels for an image: 6, or fewer when its smaller side is under 32 pixels.
int Jp2ResolutionLevels(int width, int height) {
  int levels = kResolutionLevels;
  while (levels > 1 && std::min(width, height) < (1 << (levels - 1))) --levels;
  return levels;
}

}  // namespace

FileBytes EncodeJp2(const TBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  CheckImageSize(w, h, 3);

  opj_image_cmptparm_t parts[3];
  std::memset(parts, 0, sizeof parts);
  for (opj_image_cmptparm_t& p : parts) {
    p.dx = p.dy = 1;
    p.w = static_cast<OPJ_UINT32>(w);
    p.h = static_cast<OPJ_UINT32>(h);
    p.prec = 8;
    p.sgnd = 0;
  }
  std::unique_ptr<opj_image_t, ImageDeleter> image(opj_image_create(3, parts, OPJ_CLRSPC_SRGB));
  if (!image) throw ImageError("JPEG 2000 writer: out of memory");
  image->x0 = image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(w);
  image->y1 = static_cast<OPJ_UINT32>(h);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    bitmap.ReadRowBGR(y, row.data());
    const size_t base = static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      image->comps[0].data[base + x] = row[3 * x + 2];
      image->comps[1].data[base + x] = row[3 * x + 1];
      image->comps[2].data[base + x] = row[3 * x];
    }
  }

  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  params.cp_disto_alloc = 1;
  params.tcp_rates[0] = static_cast<float>(Jp2CompressionRatio(w, h));
  params.numresolution = Jp2ResolutionLevels(w, h);

  std::string message;
  std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(OPJ_CODEC_JP2));
  if (!codec) throw ImageError("JPEG 2000 writer: out of memory");
  opj_set_error_handler(codec.get(), KeepMessage, &message);
  opj_set_warning_handler(codec.get(), Ignore, nullptr);
  opj_set_info_handler(codec.get(), Ignore, nullptr);
  if (!opj_setup_encoder(codec.get(), &params, image.get()))
    throw ImageError("JPEG 2000 writer: " + (message.empty() ? std::string("bad parameters") : message));

  MemoryStream out;
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  if (!stream) throw ImageError("JPEG 2000 writer: out of memory");
  opj_stream_set_user_data(stream.get(), &out, nullptr);
  opj_stream_set_write_function(stream.get(), WriteProc);
  opj_stream_set_skip_function(stream.get(), SkipProc);
  opj_stream_set_seek_function(stream.get(), SeekProc);

  const bool ok = opj_start_compress(codec.get(), image.get(), stream.get()) &&
                  opj_encode(codec.get(), stream.get()) && opj_end_compress(codec.get(), stream.get());
  stream.reset();  // flushes the last bytes
  if (!ok) throw ImageError("JPEG 2000 writer: " + (message.empty() ? std::string("encoding failed") : message));
  return std::move(out.bytes);
}

}  // namespace ravlo
