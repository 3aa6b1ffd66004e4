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

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"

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

}  // namespace

DecodedImage DecodeGif(Bytes data) {
  MemoryInput input{data, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadFromMemory, &error));
  if (!gif) Fail(error);

  // The last graphic control block before the first image describes it.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) Fail(gif->Error);
    if (type == EXTENSION_RECORD_TYPE) {
      ReadExtension(gif.get(), transparent);
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
    throw ImageError("GIF: no image in the file");
  }
  if (DGifGetImageHeader(gif.get()) == GIF_ERROR) Fail(gif->Error);

  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0) throw ImageError("GIF: empty frame");
  const int64_t width = std::max<int64_t>(gif->SWidth, int64_t{frame.Left} + frame.Width);
  const int64_t height = std::max<int64_t>(gif->SHeight, int64_t{frame.Top} + frame.Height);
  CheckImageSize(width, height, 1);

  DecodedImage out;
  out.Allocate(static_cast<int>(width), static_cast<int>(height), Layout::Index8);
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (map && map->Colors) {
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
      out.palette[i] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
  } else {
    for (int i = 0; i < 256; ++i) out.palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};
  }
  if (transparent >= 0 && transparent < 256) out.palette[transparent].a = 0;

  // Filled first where the frame does not cover the screen, or where a frame might end early.
  const int fill = transparent >= 0 ? transparent : gif->SBackGroundColor;
  std::fill(out.pixels.begin(), out.pixels.end(), static_cast<uint8_t>(fill));

  // Interlaced frames store every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  int rows_done = 0;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = frame.Interlace ? kStart[pass] : 0, step = frame.Interlace ? kStep[pass] : 1;
    for (int y = start; y < frame.Height; y += step) {
      uint8_t* row = out.Row(frame.Top + y) + frame.Left;
      if (DGifGetLine(gif.get(), row, frame.Width) == GIF_ERROR) {
        if (gif->Error == D_GIF_ERR_READ_FAILED && input.pos >= data.size() && rows_done > 0) {
          out.ended_early = true;
          return out;
        }
        Fail(gif->Error);
      }
      ++rows_done;
    }
  }
  return out;
}

}  // namespace ravlo
