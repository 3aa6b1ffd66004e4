// GIF through giflib, from memory: the first frame only, composed on its logical screen, as Index8.
//
// The screen. Where the first frame does not cover it, the area takes the frame's transparent index when
// the frame has one (as Pillow and the browsers show it: nothing there), otherwise the screen's background
// index (as giflib's own reference decoder fills it). A first frame that reaches past the screen enlarges
// the screen to hold it, as Pillow and the browsers do, rather than losing part of the only picture.
//
// Colours: the frame's local colour map, else the global one; a file with neither gives a grey ramp (index
// i is grey i), as Pillow reads it. The transparent index gets alpha 0. Reading stops after the first
// frame: later frames are never decoded.
//
// A file that ends inside the first frame loads the rows decoded before its end; the rest of the frame
// shows the screen's fill (as above: transparent, else background). One that ends before its first row
// fails, as does damaged data.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"
#include "readers/RowSource.h"

namespace ravlo {

namespace {

struct MemoryInput {
  Bytes data;
  size_t pos = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* in = static_cast<MemoryInput*>(gif->UserData);
  if (length <= 0) return 0;
  const size_t n = std::min(static_cast<size_t>(length), in->data.size() - in->pos);
  if (n > 0) std::memcpy(out, in->data.data() + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

[[noreturn]] void Fail(int code) {
  const char* text = GifErrorString(code);
  throw ImageError(std::string("GIF: ") + (text ? text : "decoding failed"));
}

// Reads one extension with all its sub-blocks. A graphic control block sets `transparent` (-1: none).
void ReadExtension(GifFileType* gif, int& transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) Fail(gif->Error);
  if (code == GRAPHICS_EXT_FUNC_CODE && block) {
    GraphicsControlBlock gcb;
    transparent = DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK ? gcb.TransparentColor : -1;
  }
  while (block) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) Fail(gif->Error);
  }
}

// Interlaced frames store every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
constexpr int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};

// The first frame's header read, with its place on the screen, its colours and the screen's fill.
struct Frame {
  MemoryInput input;
  std::unique_ptr<GifFileType, GifCloser> gif;
  int width = 0, height = 0;  // the screen, enlarged to hold the frame
  std::vector<PaletteEntryA> palette = std::vector<PaletteEntryA>(256, PaletteEntryA{0, 0, 0, 255});
  uint8_t fill = 0;
  int rows_done = 0;

  // Reads the next row of the frame into row (the frame's width); true when it came. A file that ends
  // after the first row gives false; a failure throws.
  bool ReadLine(uint8_t* row) {
    const GifImageDesc& frame = gif->Image;
    if (DGifGetLine(gif.get(), row, frame.Width) == GIF_ERROR) {
      if (gif->Error == D_GIF_ERR_READ_FAILED && input.pos >= input.data.size() && rows_done > 0) return false;
      Fail(gif->Error);
    }
    ++rows_done;
    return true;
  }
};

// Throws ImageError when the file has no first frame to read.
std::unique_ptr<Frame> OpenFrame(Bytes data) {
  auto f = std::make_unique<Frame>();
  f->input = MemoryInput{data, 0};
  int error = 0;
  f->gif.reset(DGifOpen(&f->input, ReadFromMemory, &error));
  if (!f->gif) Fail(error);
  GifFileType* gif = f->gif.get();

  // The last graphic control block before the first image describes it.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) Fail(gif->Error);
    if (type == EXTENSION_RECORD_TYPE) {
      ReadExtension(gif, transparent);
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
    throw ImageError("GIF: no image in the file");
  }
  if (DGifGetImageHeader(gif) == GIF_ERROR) Fail(gif->Error);

  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0) throw ImageError("GIF: empty frame");
  const int64_t width = std::max<int64_t>(gif->SWidth, int64_t{frame.Left} + frame.Width);
  const int64_t height = std::max<int64_t>(gif->SHeight, int64_t{frame.Top} + frame.Height);
  CheckImageSize(width, height, 1);
  f->width = static_cast<int>(width);
  f->height = static_cast<int>(height);

  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (map && map->Colors) {
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
      f->palette[i] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
  } else {
    for (int i = 0; i < 256; ++i) f->palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};
  }
  if (transparent >= 0 && transparent < 256) f->palette[transparent].a = 0;
  // Where the frame does not cover the screen, or where a frame might end early.
  f->fill = static_cast<uint8_t>(transparent >= 0 ? transparent : gif->SBackGroundColor);
  return f;
}

// The frame row by row over the screen. An interlaced frame's passes come in an order of rows of their own:
// its indices are read whole first (one byte a pixel, the frame's size), then given out row by row.
class GifRowSource : public LayoutRowSource {
 public:
  explicit GifRowSource(std::unique_ptr<Frame> f)
      : LayoutRowSource(f->width, f->height, Layout::Index8, f->palette), f_(std::move(f)) {}
  bool EndedEarly() const override { return ended_; }

 protected:
  int ReadLayoutRows(uint8_t* const* rows, int count) override {
    const GifImageDesc& frame = f_->gif->Image;
    if (frame.Interlace && interlaced_.empty()) ReadInterlaced();
    for (int r = 0; r < count; ++r, ++y_) {
      std::memset(rows[r], f_->fill, static_cast<size_t>(Width()));
      const int y = y_ - frame.Top;
      if (y < 0 || y >= frame.Height) continue;
      if (frame.Interlace) {
        std::memcpy(rows[r] + frame.Left, interlaced_.data() + static_cast<size_t>(y) * frame.Width, frame.Width);
      } else if (!ended_ && !f_->ReadLine(rows[r] + frame.Left)) {
        ended_ = true;
      }
    }
    return count;
  }

 private:
  void ReadInterlaced() {
    const GifImageDesc& frame = f_->gif->Image;
    interlaced_.assign(CheckImageSize(frame.Width, frame.Height, 1), f_->fill);
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kPassStart[pass]; y < frame.Height; y += kPassStep[pass])
        if (!f_->ReadLine(interlaced_.data() + static_cast<size_t>(y) * frame.Width)) {
          ended_ = true;
          return;
        }
  }

  std::unique_ptr<Frame> f_;
  std::vector<uint8_t> interlaced_;
  int y_ = 0;
  bool ended_ = false;
};

}  // namespace

DecodedImage DecodeGif(Bytes data) {
  const std::unique_ptr<Frame> f = OpenFrame(data);
  DecodedImage out;
  out.Allocate(f->width, f->height, Layout::Index8);
  out.palette = f->palette;
  std::fill(out.pixels.begin(), out.pixels.end(), f->fill);

  const GifImageDesc& frame = f->gif->Image;
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = frame.Interlace ? kPassStart[pass] : 0, step = frame.Interlace ? kPassStep[pass] : 1;
    for (int y = start; y < frame.Height; y += step) {
      if (!f->ReadLine(out.Row(frame.Top + y) + frame.Left)) {
        out.ended_early = true;
        return out;
      }
    }
  }
  return out;
}

std::unique_ptr<RowSource> OpenGifRows(Bytes data) {
  try {
    return std::make_unique<GifRowSource>(OpenFrame(data));
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace ravlo
