/*
 * Supplies image rows as blue, green, red triples without needing the whole decoded picture.
 * SourceBytes gives bounded reads at any offset, from memory or from an open file, and the BMP and
 * Netpbm sources are built on it. LayoutRowSource has a format fill a strip in its own layout and
 * then converts that strip, while the JPEG source passes colour rows straight through and spreads
 * grey ones. The two openers at the end choose a source by comparing decoder function pointers and
 * turn exceptions into null, on which the caller falls back to another way of loading.
 */
#include "readers/RowSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Bitmap.h"
#include "platform/Limits.h"
#include "platform/OpenFile.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"
#include "readers/JpegRows.h"

namespace ravlo {

std::unique_ptr<SourceBytes> SourceBytes::OpenFile(const std::string& path) {
  std::string reason;
  const int fd = OpenRegularFile(path, reason);
  if (fd < 0) return nullptr;
  // The object owns the descriptor from here on, so each early return below closes it. Its size
  // stays 0 until the checks have passed.
  std::unique_ptr<SourceBytes> source(new SourceBytes(fd, 0));
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size <= 0) return nullptr;
  try {
    CheckByteCount(st.st_size);  // the whole load's limit on the file
  } catch (const std::exception&) {
    return nullptr;
  }
  source->size_ = static_cast<uint64_t>(st.st_size);
  return source;
}

SourceBytes::~SourceBytes() {
  if (fd_ >= 0) ::close(fd_);
}

bool SourceBytes::ReadAt(uint64_t at, uint8_t* out, size_t n) const {
  // Written as a subtraction so that at + n cannot overflow. With 100 bytes, a read of 20 at 90 is
  // refused because 20 is more than the 10 left.
  if (at > size_ || n > size_ - at) return false;
  if (fd_ < 0) {
    if (n > 0) std::memcpy(out, data_.data() + at, n);
    return true;
  }
  // pread may deliver less than asked, so the loop goes on from where it stopped. A result of 0
  // means the file ends before the size taken at opening, and the read fails. The offset is passed
  // with each call, so no file position is shared between reads.
  while (n > 0) {
    const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got, at += static_cast<uint64_t>(got), n -= static_cast<size_t>(got);
  }
  return true;
}

std::vector<uint8_t> SourceBytes::Head(size_t n) const {
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(n, size_)));
  if (!ReadAt(0, head.data(), head.size())) head.clear();
  return head;
}

LayoutRowSource::LayoutRowSource(int width, int height, Layout layout, std::vector<PaletteEntryA> palette,
                                 Rule rule)
    // The whole load holds the decoded image and its conversion, at most 32 bits a pixel.
    : RowSource(width, height, std::max(BytesPerPixel(layout), 4)), rule_(rule) {
  strip_.width = width;
  strip_.layout = layout;
  strip_.palette = std::move(palette);
}

int LayoutRowSource::ReadBgr(uint8_t* const* rows, int count) {
  if (count <= 0) return 0;
  const size_t row_bytes = static_cast<size_t>(Width()) * BytesPerPixel(strip_.layout);
  // The strip is made anew for each call, because ReadLayoutRows is promised zeroed memory and the
  // previous call may have set a smaller height.
  strip_.height = count;
  strip_.pixels.assign(row_bytes * count, 0);
  std::vector<uint8_t*> layout_rows(count);
  for (int r = 0; r < count; ++r) layout_rows[r] = strip_.Row(r);
  const int got = ReadLayoutRows(layout_rows.data(), count);
  if (got <= 0) return 0;
  // Cut to the rows that came, so that the conversion below does not treat the zeroed remainder as
  // picture. The caller's rows from got on are left untouched.
  strip_.height = got;

  if (rule_ == Rule::kCopyRule) {
    const TBitmap bitmap = CopyToBitmap(strip_);
    for (int r = 0; r < got; ++r) bitmap.ReadRowBGR(r, rows[r]);
    return got;
  }
  // The PNG source: blue, green, red and alpha, each colour over black; the bitmap's fourth byte is the
  // alpha, which its rows read back without.
  const DecodedImage converted =
      strip_.layout == Layout::A8R8G8B8 ? DecodedImage() : ConvertLayout(strip_, Layout::A8R8G8B8);
  const DecodedImage& bgra = strip_.layout == Layout::A8R8G8B8 ? strip_ : converted;
  std::vector<uint8_t> over(static_cast<size_t>(Width()) * 4);
  for (int r = 0; r < got; ++r) {
    AlphaOverBlack(bgra.Row(r), over.data(), static_cast<size_t>(Width()));
    // Four bytes a pixel become three: pixel 5 is copied from offset 20 to offset 15, without its
    // fourth byte.
    for (int x = 0; x < Width(); ++x) std::memcpy(rows[r] + 3 * x, over.data() + 4 * x, 3);
  }
  return got;
}

namespace {

// A JPEG file's rows (JpegRows.h), grey levels as the 256-grey palette shows them.
class JpegRowSource : public RowSource {
 public:
  // The JpegRows object is made first and handed to the private constructor, because the base
  // class needs its size and greyness before the member that keeps it is initialised.
  explicit JpegRowSource(Bytes data) : JpegRowSource(std::make_unique<JpegRows>(data)) {}
  int ReadBgr(uint8_t* const* rows, int count) override {
    if (!jpeg_->Grey()) return jpeg_->Read(rows, count);
    // Grey rows arrive with one byte a pixel, so they are decoded into a buffer of their own and
    // each level is then written three times.
    grey_.resize(static_cast<size_t>(Width()) * count);
    std::vector<uint8_t*> grey_rows(count);
    for (int r = 0; r < count; ++r) grey_rows[r] = grey_.data() + static_cast<size_t>(r) * Width();
    const int got = jpeg_->Read(grey_rows.data(), count);
    for (int r = 0; r < got; ++r)
      for (int x = 0; x < Width(); ++x) rows[r][3 * x] = rows[r][3 * x + 1] = rows[r][3 * x + 2] = grey_rows[r][x];
    return got;
  }
  bool EndedEarly() const override { return jpeg_->EndedEarly(); }
  void DecodeApproximately() override { jpeg_->DecodeApproximately(); }
  bool ReduceBy(int d) override {
    jpeg_->ReduceBy(d);
    // The base class keeps its own copy of the size. Without this update, callers and the grey
    // buffer above would go on using the full width.
    SetSize(jpeg_->Width(), jpeg_->Height());
    return true;
  }

 private:
  explicit JpegRowSource(std::unique_ptr<JpegRows> jpeg)
      : RowSource(jpeg->Width(), jpeg->Height(), jpeg->Grey() ? 1 : 3), jpeg_(std::move(jpeg)) {}
  std::unique_ptr<JpegRows> jpeg_;
  std::vector<uint8_t> grey_;
};

}  // namespace

std::unique_ptr<RowSource> OpenJpegRows(Bytes data) {
  try {
    return std::make_unique<JpegRowSource>(data);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<RowSource> OpenRowSource(DecodedImage (*decode)(Bytes), Bytes data) {
  try {
    // Each opener may return null itself, and that null is passed on. A decoder that matches none
    // of these reaches the null at the end.
    if (decode == DecodeJpeg) return OpenJpegRows(data);
    if (decode == DecodePng) return OpenPngRows(data);
    if (decode == DecodeGif) return OpenGifRows(data);
    if (decode == DecodeTiff) return OpenTiffRows(data);
    if (decode == DecodeBmp) return OpenBmpRows(std::make_shared<SourceBytes>(data));
    if (decode == DecodePnm) return OpenPnmRows(std::make_shared<SourceBytes>(data));
  } catch (const std::exception&) {
  }
  return nullptr;
}

std::unique_ptr<RowSource> OpenFileRowSource(DecodedImage (*decode)(Bytes), const std::string& path) {
  try {
    // Just these two formats have a source that takes SourceBytes, so for others the file is not
    // even opened.
    if (decode != DecodeBmp && decode != DecodePnm) return nullptr;
    // Shared ownership lets the row source keep the file open after this function has returned.
    std::shared_ptr<const SourceBytes> file = SourceBytes::OpenFile(path);
    if (!file) return nullptr;
    return decode == DecodeBmp ? OpenBmpRows(std::move(file)) : OpenPnmRows(std::move(file));
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace ravlo
