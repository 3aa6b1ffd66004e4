// The GIF image as the writer builds it: a header, frames and a trailer, each of which writes its own
// bytes. The program's images have one frame, taken over from a bitmap.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "encoders/Writers.h"
#include "encoders/gif/GifError.h"
#include "platform/Bitmap.h"
#include "platform/Error.h"
#include "platform/Palette.h"

namespace ravlo::gif {

class TGIFColorMap {
 public:
  Palette entries;  // up to 256
  bool sorted = false;

  int Count() const { return static_cast<int>(entries.size()); }
  // 0 for no entries, otherwise the smallest b >= 1 with 2^b >= count.
  int BitsPerPixel() const;
  // The entries, then black ones up to 2^b.
  void SaveToStream(FileBytes& out) const;
};
class TGIFGlobalColorMap : public TGIFColorMap {};
class TGIFLocalColorMap : public TGIFColorMap {};

class TGIFImage;

enum class GifVersion { Unknown = 0, GIF87a = 1, GIF89a = 2 };

class TGIFItem {
 public:
  explicit TGIFItem(TGIFImage& owner) : image_(owner) {}
  virtual ~TGIFItem() = default;
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  virtual GifVersion Version() const { return GifVersion::GIF87a; }
  virtual void SaveToStream(FileBytes& out) const = 0;

 protected:
  TGIFImage& image_;
};

// The signature, the version and the logical screen descriptor with the global colour table.
class TGIFHeader : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  void SaveToStream(FileBytes& out) const override;

  int screen_width = 0, screen_height = 0;
  uint8_t background_index = 0;
  uint8_t aspect_ratio = 0;
  TGIFGlobalColorMap global_colours;
};

// One frame: the image descriptor, the local colour table and the pixel data.
class TGIFSubImage : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  GifVersion Version() const override;
  void SaveToStream(FileBytes& out) const override;

  // Takes over a bitmap: 1-, 4- and 8-bit ones keep their palette, others are reduced with the image's
  // palette kind and dither algorithm.
  void Assign(const TBitmap& bitmap);
  bool Empty() const { return pixels.empty() || width == 0 || height == 0; }

  int left = 0, top = 0, width = 0, height = 0;
  uint8_t packed = 0;
  TGIFLocalColorMap local_colours;
  std::vector<uint8_t> pixels;  // one palette index per pixel, rows top to bottom
};

class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  void SaveToStream(FileBytes& out) const override { out.push_back(0x3B); }
};

class TGIFImage {
 public:
  // The initial settings (GifSettings' defaults).
  TGIFImage() = default;
  explicit TGIFImage(const GifSettings& settings);

  // No frames, a 0 x 0 screen, no global table.
  void Clear();
  // Clears the image and makes the bitmap its single frame.
  void Assign(const TBitmap& bitmap);
  // Header, frames, trailer. Throws TGIFException when there is nothing to write or a pixel has no entry.
  void SaveToStream(FileBytes& out) const;
  // The highest version the frames ask for; Unknown without frames.
  GifVersion Version() const;

  // The largest bits per pixel among the global and the frames' tables.
  int MaxBitsPerPixel() const;

  const GifSettings& Settings() const { return settings_; }
  TGIFHeader& Header() { return header_; }
  const TGIFHeader& Header() const { return header_; }
  const std::vector<std::unique_ptr<TGIFSubImage>>& Images() const { return images_; }

 private:
  GifSettings settings_;
  TGIFHeader header_{*this};
  std::vector<std::unique_ptr<TGIFSubImage>> images_;
  TGIFTrailer trailer_{*this};
};

}  // namespace ravlo::gif
