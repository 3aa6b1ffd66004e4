// The output format table and each format's preparation of the working image for its writer.
#include "pipeline/OutputFormats.h"

#include "pipeline/ControlLists.h"

#include "pipeline/Batch.h"
#include "pipeline/GifOptions.h"

namespace ravlo {

namespace {

// The depth chosen by one of the BMP or TGA groups of radio buttons (1, 4, 8, 16, 24, 32 bits); "16 бит"
// is 5-5-5. False when no button of the group is checked: the image keeps its layout.
bool ChosenDepth(bool b1, bool b4, bool b8, bool b16, bool b24, bool b32, PixelFormat& pf) {
  if (b1) pf = PixelFormat::pf1bit;
  else if (b4) pf = PixelFormat::pf4bit;
  else if (b8) pf = PixelFormat::pf8bit;
  else if (b16) pf = PixelFormat::pf15bit;
  else if (b24) pf = PixelFormat::pf24bit;
  else if (b32) pf = PixelFormat::pf32bit;
  else return false;
  return true;
}

// The platform's reduction to the chosen depth; the BMP and TGA writers then get 1- and 4-bit bitmaps
// widened to 8 bits with the halftone palette (the pixels keep their colours).
void ReduceForBmpOrTga(TBitmap& bitmap, bool chosen, PixelFormat pf) {
  if (chosen) bitmap.SetPixelFormat(pf);
  if (bitmap.GetPixelFormat() == PixelFormat::pf1bit || bitmap.GetPixelFormat() == PixelFormat::pf4bit)
    bitmap.SetPixelFormat(PixelFormat::pf8bit);
}

std::function<FileBytes()> Jpeg(TBatch& b, const Options& o) {
  return [&image = *b.WorkBitmap, quality = o.RzTrackBarJPG] { return EncodeJpeg(image, quality); };
}

std::function<FileBytes()> Bmp(TBatch& b, const Options& o) {
  PixelFormat pf{};
  const bool chosen = ChosenDepth(o.RzRadioButtonBMP1bit, o.RzRadioButtonBMP4bits, o.RzRadioButtonBMP8bits,
                                  o.RzRadioButtonBMP16bits, o.RzRadioButtonBMP24bits, o.RzRadioButtonBMP32bits, pf);
  ReduceForBmpOrTga(*b.WorkBitmap, chosen, pf);  // the working image itself is converted
  return [&image = *b.WorkBitmap] { return EncodeBmp(image); };
}

std::function<FileBytes()> Png(TBatch& b, const Options& o) {
  return [&image = *b.WorkBitmap, level = o.RzTrackBarPNG] { return EncodePng(image, level); };
}

std::function<FileBytes()> Tga(TBatch& b, const Options& o) {
  PixelFormat pf{};
  const bool chosen = ChosenDepth(o.RzRadioButtonTGA1bit, o.RzRadioButtonTGA4bit, o.RzRadioButtonTGA8bit,
                                  o.RzRadioButtonTGA16bit, o.RzRadioButtonTGA24bit, o.RzRadioButtonTGA32bit, pf);
  auto copy = std::make_shared<TBitmap>(*b.WorkBitmap);  // the writer gets a converted copy
  ReduceForBmpOrTga(*copy, chosen, pf);
  return [copy, rle = o.RzCheckBoxTGARLE] { return EncodeTga(*copy, rle); };
}

std::function<FileBytes()> Ico(TBatch& b, const Options& o) {
  if (o.RzRadioButton256Colors) b.WorkBitmap->SetPixelFormat(PixelFormat::pf8bit);
  else if (o.RzRadioButton16Colors) b.WorkBitmap->SetPixelFormat(PixelFormat::pf4bit);
  return [&image = *b.WorkBitmap] { return EncodeIcon(image); };
}

std::function<FileBytes()> Gif(TBatch& b, const Options& o) {
  // The lists' choices become the values in force, also when the file is then not written.
  b.GifInForce = GifSettingsOf(o, b.GifInForce);
  return [&image = *b.WorkBitmap, settings = b.GifInForce] { return EncodeGif(image, settings); };
}

std::function<FileBytes()> Pcx(TBatch& b, const Options&) {
  return [&image = *b.WorkBitmap] { return EncodePcx(image, 4); };  // 24 bits in three colour planes
}

std::function<FileBytes()> Tif(TBatch& b, const Options&) {
  return [&image = *b.WorkBitmap] { return EncodeTiff(image); };
}

std::function<FileBytes()> Emf(TBatch& b, const Options&) {
  return [&image = *b.WorkBitmap] { return EncodeEmf(image); };
}

std::function<FileBytes()> Jp2(TBatch& b, const Options&) {
  return [&image = *b.WorkBitmap] { return EncodeJp2(image); };
}

std::function<FileBytes()> Webp(TBatch& b, const Options& o) {
  return [&image = *b.WorkBitmap, quality = o.RzTrackBarWEBP, lossless = o.RzCheckBoxWEBPLossless] {
    return EncodeWebp(image, quality, lossless);
  };
}

std::function<FileBytes()> Avif(TBatch& b, const Options& o) {
  // The metadata goes in through the encoder, edited for the image as it stands when it is encoded.
  return [&b, quality = o.RzTrackBarAVIF, speed = o.RzTrackBarAVIFSpeed, options = o] {
    const ImageMetadata blocks = OutputMetadata(b, options);
    return EncodeAvif(*b.WorkBitmap, quality, speed, blocks.Empty() ? nullptr : &blocks);
  };
}

constexpr OutputFormat kFormats[] = {
    {kPageJpg, "JPG", ".jpg", {"jpg", "jpeg"}, Jpeg, false, OutputKind::Jpeg},
    {kPageBmp, "BMP", ".bmp", {"bmp", nullptr}, Bmp},
    {kPagePng, "PNG", ".png", {"png", nullptr}, Png, false, OutputKind::Png},
    {kPageTga, "TGA", ".tga", {"tga", nullptr}, Tga},
    {kPageIco, "ICO", ".ico", {"ico", nullptr}, Ico, true},
    {kPageGif, "GIF", ".gif", {"gif", nullptr}, Gif},
    {kPagePcx, "PCX", ".pcx", {"pcx", nullptr}, Pcx},
    {kPageTif, "TIF", ".tif", {"tif", "tiff"}, Tif, false, OutputKind::Tiff},
    {kPageEmf, "EMF", ".emf", {"emf", nullptr}, Emf},
    {kPageJpeg2000, "JPEG2000", ".jp2", {"jp2", "jpeg2000"}, Jp2},
    {kPageWebp, "WEBP", ".webp", {"webp", nullptr}, Webp, false, OutputKind::Webp},
    {kPageAvif, "AVIF", ".avif", {"avif", nullptr}, Avif, false, OutputKind::InWriter},
};
static_assert(std::size(kFormats) == kFormatPageCount);
static_assert([] {
  for (int i = 0; i < kFormatPageCount; ++i)
    if (kFormats[i].page != i) return false;
  return true;
}(), "each format's row sits at its page index");

}  // namespace

std::span<const OutputFormat> OutputFormats() { return kFormats; }

const OutputFormat* OutputFormatOfPage(int page) {
  if (page < 0 || page >= kFormatPageCount) return nullptr;
  return &kFormats[page];
}

ImageMetadata OutputMetadata(const TBatch& batch, const Options& o) {
  const int item = o.RzComboBoxMetadata;
  const MetadataPolicy policy = item >= 0 && item < static_cast<int>(std::size(kMetadataItems))
                                    ? kMetadataItems[item].value
                                    : MetadataPolicy::All;
  return EditedMetadata(batch.SourceMetadata, policy, batch.WorkBitmap->Width(), batch.WorkBitmap->Height());
}

const OutputFormat* OutputFormatNamed(std::string_view name) {
  for (const OutputFormat& f : kFormats)
    for (const char* n : f.cli_names)
      if (n && name == n) return &f;
  return nullptr;
}

}  // namespace ravlo
