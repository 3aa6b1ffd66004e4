// MNG and JNG through libmng, from memory: the first frame, displayed on a blue, green, red, alpha canvas
// of the file's frame size, as A8R8G8B8.
//
// libmng drives everything through callbacks: it asks for data, announces the size, asks for canvas rows,
// reports refreshed areas and asks for a timer between frames. We stop at the first timer request (the
// first frame is complete then) or when the stream ends. None of our callbacks lets an exception escape
// into the library; a failure is recorded and the callback answers "false", which stops the library.
//
// libmng cannot be told to give up. Its loops are cut to one turn before it sees the file (see Prepared),
// and what it may still do is capped from the callbacks it must call: its memory (every allocation goes
// through ours) and the number of callbacks it makes.
#include <cstdio>  // libmng.h includes jpeglib.h, which needs FILE
#include <libmng.h>

#include <zlib.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Limits.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

// Far more callbacks than any real first frame needs (one per canvas row and refresh, a few per chunk).
constexpr int64_t kMaxCallbacks = 1'000'000;

// Every block libmng allocates carries a header that links it into its session's list: libmng leaves some
// blocks behind on its error paths, and the session frees whatever is left after the library's cleanup.
struct alignas(std::max_align_t) BlockHeader {
  BlockHeader* prev;
  BlockHeader* next;
  size_t length;
};

struct MngSession {
  Bytes data;
  size_t pos = 0;
  DecodedImage canvas;
  std::vector<uint8_t> spare_row;  // handed out for rows outside the canvas
  std::string error;
  int refreshes = 0;
  int64_t callbacks = 0;
  uint32_t ticks = 0;
  int64_t allocated = 0;  // bytes libmng holds
  int64_t max_allocated = 0;
  BlockHeader blocks{&blocks, &blocks, 0};  // the list of live blocks

  ~MngSession() {
    while (blocks.next != &blocks) {
      BlockHeader* b = blocks.next;
      blocks.next = b->next;
      std::free(b);
    }
  }

  // Counts one callback; false once the cap is reached (and records why).
  bool Tick() {
    if (++callbacks <= kMaxCallbacks) return true;
    if (error.empty()) error = "the file makes the decoder run without end";
    return false;
  }
};

// libmng's allocation callbacks carry no handle: the session of the decode running on this thread.
thread_local MngSession* current = nullptr;

mng_ptr MNG_DECL Allocate(mng_size_t length) {
  MngSession* s = current;
  if (!s) return nullptr;
  if (static_cast<int64_t>(length) > s->max_allocated - s->allocated) {
    if (s->error.empty()) s->error = "the file needs too much memory";
    return nullptr;
  }
  auto* b = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + length));
  if (!b) return nullptr;
  s->allocated += static_cast<int64_t>(length);
  b->length = length;
  b->prev = &s->blocks;
  b->next = s->blocks.next;
  s->blocks.next->prev = b;
  s->blocks.next = b;
  return b + 1;
}

void MNG_DECL Free(mng_ptr pointer, mng_size_t) {
  if (!pointer) return;
  BlockHeader* b = static_cast<BlockHeader*>(pointer) - 1;
  b->prev->next = b->next;
  b->next->prev = b->prev;
  if (current) current->allocated -= static_cast<int64_t>(b->length);
  std::free(b);
}

MngSession& SessionOf(mng_handle h) { return *static_cast<MngSession*>(mng_get_userdata(h)); }

mng_bool MNG_DECL OpenStream(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL CloseStream(mng_handle) { return MNG_TRUE; }

mng_bool MNG_DECL ReadData(mng_handle h, mng_ptr buffer, mng_uint32 length, mng_uint32p read) {
  MngSession& s = SessionOf(h);
  *read = 0;
  if (!s.Tick()) return MNG_FALSE;
  const size_t n = std::min<size_t>(length, s.data.size() - s.pos);
  if (n > 0) std::memcpy(buffer, s.data.data() + s.pos, n);
  s.pos += n;
  *read = static_cast<mng_uint32>(n);
  return MNG_TRUE;
}

mng_bool MNG_DECL ProcessHeader(mng_handle h, mng_uint32 width, mng_uint32 height) {
  MngSession& s = SessionOf(h);
  if (!s.Tick()) return MNG_FALSE;
  if (!s.canvas.pixels.empty()) {
    s.error = "a second header";
    return MNG_FALSE;
  }
  try {
    s.canvas.Allocate(static_cast<int>(std::min<mng_uint32>(width, INT32_MAX)),
                      static_cast<int>(std::min<mng_uint32>(height, INT32_MAX)), Layout::A8R8G8B8);
    s.spare_row.assign(static_cast<size_t>(s.canvas.width) * 4, 0);
  } catch (const std::exception& e) {
    s.error = e.what();
    return MNG_FALSE;
  }
  return mng_set_canvasstyle(h, MNG_CANVAS_BGRA8) == MNG_NOERROR ? MNG_TRUE : MNG_FALSE;
}

// libmng writes through the row it gets without a test, so a row is always given once the canvas exists;
// past the cap it is the spare one, and the next callback that can answer "false" stops the library.
mng_ptr MNG_DECL CanvasLine(mng_handle h, mng_uint32 line) {
  MngSession& s = SessionOf(h);
  if (s.canvas.pixels.empty()) return nullptr;  // never happens: the header comes first
  if (!s.Tick() || line >= static_cast<mng_uint32>(s.canvas.height)) return s.spare_row.data();
  return s.canvas.Row(static_cast<int>(line));
}

mng_bool MNG_DECL Refresh(mng_handle h, mng_uint32, mng_uint32, mng_uint32, mng_uint32) {
  MngSession& s = SessionOf(h);
  ++s.refreshes;
  return s.Tick() ? MNG_TRUE : MNG_FALSE;
}

// A clock of our own that moves on every reading, so that nothing depends on the real time.
mng_uint32 MNG_DECL TickCount(mng_handle h) {
  MngSession& s = SessionOf(h);
  s.Tick();
  return s.ticks += 10;
}

mng_bool MNG_DECL SetTimer(mng_handle h, mng_uint32) {
  return SessionOf(h).Tick() ? MNG_TRUE : MNG_FALSE;
}

mng_bool MNG_DECL OnError(mng_handle h, mng_int32, mng_int8, mng_chunkid, mng_uint32, mng_int32, mng_int32,
                          mng_pchar text) {
  MngSession& s = SessionOf(h);
  try {
    if (s.error.empty() && text) s.error = text;
  } catch (...) {  // nothing may leave a callback
  }
  return MNG_FALSE;
}

void StoreBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24), p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8), p[3] = static_cast<uint8_t>(v);
}

// Checks the size of every embedded image, and rewrites a few chunks before libmng sees them (returns an
// empty vector when none needs it):
// - Only the first frame is wanted, so every LOOP runs once and TERM never restarts the stream. Without
//   this, a loop of frames without delays would keep libmng drawing without end, with no callback left in
//   which to stop it (it writes canvas rows without looking at what it gets).
// - Some writers give a JNG without alpha an alpha sample depth anyway, which libmng refuses; the depth
//   means nothing for such a file, so it is cleared.
// Each rewritten chunk gets its checksum made to match.
std::vector<uint8_t> Prepared(Bytes data) {
  std::vector<uint8_t> copy;
  size_t pos = 8;
  while (pos + 12 <= data.size()) {
    const uint8_t* c = data.data() + pos;
    const uint32_t length = (uint32_t{c[0]} << 24) | (c[1] << 16) | (c[2] << 8) | c[3];
    if (length > data.size() - pos - 12) break;
    const std::string_view type(reinterpret_cast<const char*>(c + 4), 4);
    const uint8_t* field = c + 8;
    if ((type == "IHDR" || type == "JHDR" || type == "BASI") && length >= 8) {
      // libmng sizes an embedded image's buffer in 32 bits: a huge width wraps it and rows are then
      // stored past its end. Every embedded image must pass the shared size check first.
      const auto be32 = [](const uint8_t* p) { return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; };
      CheckImageSize(be32(field), be32(field + 4), 8);
    }
    const bool loop = type == "LOOP" && length >= 5 && (field[1] | field[2] | field[3] | (field[4] ^ 1)) != 0;
    const bool term = type == "TERM" && length >= 1 && field[0] != 0;
    const bool jhdr = type == "JHDR" && length == 16 && field[8] != 12 && field[8] != 14 &&
                      (field[12] | field[13] | field[14] | field[15]) != 0;
    if (loop || term || jhdr) {
      if (copy.empty()) copy.assign(data.begin(), data.end());
      uint8_t* f = copy.data() + pos + 8;
      if (loop) {
        StoreBe32(f + 1, 1);                      // iteration count
        if (length >= 14) StoreBe32(f + 6, 1), StoreBe32(f + 10, 1);  // least and most iterations
      }
      if (term) f[0] = 0;                         // show the last frame, do not start again
      if (jhdr) std::fill(f + 12, f + 16, 0);     // alpha depth, compression, filter, interlace
      StoreBe32(f + length, static_cast<uint32_t>(crc32(0, f - 4, length + 4)));
    }
    pos += 12 + length;
  }
  return copy;
}

// Restores the thread's session pointer and releases the library's handle.
struct HandleGuard {
  mng_handle handle = nullptr;
  MngSession* previous = nullptr;
  ~HandleGuard() {
    if (handle) mng_cleanup(&handle);
    current = previous;
  }
};

}  // namespace

DecodedImage DecodeMng(Bytes data) {
  const std::vector<uint8_t> repaired = Prepared(data);
  MngSession s;
  s.data = repaired.empty() ? data : Bytes(repaired);
  // The canvas is ours; the library's own buffers get the same budget again.
  s.max_allocated = CurrentLimits().max_bytes;

  HandleGuard guard;
  guard.previous = current;
  current = &s;
  guard.handle = mng_initialize(&s, Allocate, Free, MNG_NULL);
  if (!guard.handle) throw ImageError("MNG: out of memory");
  mng_handle h = guard.handle;
  if (mng_setcb_openstream(h, OpenStream) || mng_setcb_closestream(h, CloseStream) ||
      mng_setcb_readdata(h, ReadData) || mng_setcb_processheader(h, ProcessHeader) ||
      mng_setcb_getcanvasline(h, CanvasLine) || mng_setcb_refresh(h, Refresh) ||
      mng_setcb_gettickcount(h, TickCount) || mng_setcb_settimer(h, SetTimer) || mng_setcb_errorproc(h, OnError))
    throw ImageError("MNG: cannot set up the decoder");

  // Refreshes only when a layer is complete, not while a large image is still coming in.
  mng_set_doprogressive(h, MNG_FALSE);

  mng_retcode rc = mng_readdisplay(h);
  // A delay before anything is drawn: wait it out (on our own clock) until the first frame shows.
  for (int resumes = 0; rc == MNG_NEEDTIMERWAIT && s.refreshes == 0 && resumes < 1000; ++resumes)
    rc = mng_display_resume(h);
  if (rc != MNG_NOERROR && rc != MNG_NEEDTIMERWAIT)
    throw ImageError("MNG: " + (s.error.empty() ? "decoding failed (code " + std::to_string(rc) + ")" : s.error));
  if (s.canvas.pixels.empty() || s.refreshes == 0) throw ImageError("MNG: no frame in the file");
  return std::move(s.canvas);
}

}  // namespace ravlo
