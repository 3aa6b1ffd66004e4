// A source image read row by row, top to bottom, for a caller that takes each row once and never needs the
// whole picture: the resize fed strip by strip (StreamResample). Each row comes as blue, green, red
// triples, the bytes the loading step's bitmap of the same file reads back (TBitmap::ReadRowBGR): the copy
// rule's bitmap for the general reader, the colours over black for the PNG source.
//
// A format has a row source only where its rows are the whole-image decoder's, fill and failures included.
// Where the file would make them differ (an interlaced PNG, RLE or 16-bit alpha bit fields in a BMP, a tiled
// or turned TIFF, plain-text Netpbm, ...), there is none and the caller decodes the whole image.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "readers/DecodedImage.h"

namespace ravlo {

// The bytes of a source for a row source: in memory, or read from the open file at their offsets, so that a
// file whose rows lie where its header says (BMP, raw Netpbm) or that is read front to back (PNG) is never
// held whole.
class SourceBytes {
 public:
  explicit SourceBytes(Bytes data) : data_(data), size_(data.size()) {}
  // A regular file within the buffer limit that the whole load applies to it; null when it is not one.
  static std::unique_ptr<SourceBytes> OpenFile(const std::string& path);
  ~SourceBytes();
  SourceBytes(const SourceBytes&) = delete;
  SourceBytes& operator=(const SourceBytes&) = delete;

  uint64_t Size() const { return size_; }
  // Reads [at, at + n); false (the output undefined) unless every byte is there and could be read.
  bool ReadAt(uint64_t at, uint8_t* out, size_t n) const;
  // The first n bytes, fewer when the source is shorter (empty on a read error).
  std::vector<uint8_t> Head(size_t n) const;

 private:
  SourceBytes(int fd, uint64_t size) : fd_(fd), size_(size) {}
  Bytes data_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

class RowSource {
 public:
  virtual ~RowSource() = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bytes per pixel of the largest buffer that loading the whole image would allocate: the size limits
  // are checked as if it were.
  int LoadBytesPerPixel() const { return load_bytes_; }

  // Decodes the next rows into rows[0..count) (Width() x 3 bytes each). Returns how many came: fewer only
  // where the data ends and nothing fills the rest (the loaded image has those rows black). Throws
  // ImageError where loading the whole image fails, with its reason.
  virtual int ReadBgr(uint8_t* const* rows, int count) = 0;
  // The source ended before its last row (known once the rows have been read): the rows after the decoded
  // ones are the decoder's fill.
  virtual bool EndedEarly() const = 0;
  // Asks for the picture at 1/d of its size, d = 2, 4 or 8, before the first row is read (the draft mode's
  // reduced decode); Width() and Height() then give the reduced size. False, the size unchanged, where the
  // format has no reduced decode.
  virtual bool ReduceBy(int /*d*/) { return false; }
  // Asks for the decoder's quicker, less exact ways, before the first row is read (the draft mode); nothing
  // where the format has none.
  virtual void DecodeApproximately() {}

 protected:
  RowSource(int width, int height, int load_bytes) : width_(width), height_(height), load_bytes_(load_bytes) {}
  void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
  }

 private:
  int width_, height_, load_bytes_;
};

// A row source whose format gives rows in a decoder's layout (DecodedImage.h); they become the loaded
// bitmap's rows through the copy rule, or through the PNG source's colours over black.
class LayoutRowSource : public RowSource {
 public:
  enum class Rule { kCopyRule, kColoursOverBlack };
  int ReadBgr(uint8_t* const* rows, int count) final;

 protected:
  // `palette`: Index8 only, 256 entries as the whole decoder's.
  LayoutRowSource(int width, int height, Layout layout, std::vector<PaletteEntryA> palette,
                  Rule rule = Rule::kCopyRule);
  // Writes the next `count` rows in the layout (width x BytesPerPixel bytes each; the memory holds zeros
  // on entry). Returns how many came; the rows after them must be the decoder's fill.
  virtual int ReadLayoutRows(uint8_t* const* rows, int count) = 0;

 private:
  Rule rule_;
  DecodedImage strip_;  // the rows of one call, in the layout, with the palette
};

// The row source of a file for the general reader's decoder `decode` (one of Decoders.h), over the file's
// bytes (which must outlive it); null where the format has none or this file's rows would differ from
// the whole image's. Never throws: a file that fails gets null, and loading it whole gives the failure.
std::unique_ptr<RowSource> OpenRowSource(DecodedImage (*decode)(Bytes), Bytes data);

// The same for a file that the general reader's decoder `decode` takes, read from the file itself, which is
// never held whole: null for the formats that need its bytes in memory (OpenRowSource then serves).
std::unique_ptr<RowSource> OpenFileRowSource(DecodedImage (*decode)(Bytes), const std::string& path);

// The PNG source (LoadPngSource) read from the file itself; null as above.
std::unique_ptr<RowSource> OpenPngSourceRows(const std::string& path);

// The formats' own row sources, for OpenRowSource (null as above).
std::unique_ptr<RowSource> OpenPngRows(Bytes data);
std::unique_ptr<RowSource> OpenGifRows(Bytes data);
std::unique_ptr<RowSource> OpenTiffRows(Bytes data);
std::unique_ptr<RowSource> OpenJpegRows(Bytes data);
// These two read their rows at their offsets, from memory or from the file.
std::unique_ptr<RowSource> OpenBmpRows(std::shared_ptr<const SourceBytes> source);
std::unique_ptr<RowSource> OpenPnmRows(std::shared_ptr<const SourceBytes> source);

}  // namespace ravlo
