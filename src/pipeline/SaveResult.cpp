// The save step: the chosen format's preparation of the image, the output name and the existing-file
// rule, then the writer, whose bytes are written safely (complete or not at all).
#include "encoders/Writers.h"
#include "encoders/gif/GifDialog.h"
#include "pipeline/Batch.h"
#include "pipeline/OutputName.h"
#include "platform/SafeFile.h"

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

// The GIF lists' item indexes to the writer's values; an index outside a list leaves the value in force.
void StoreGifOptions(const Options& o) {
  GifSettings& d = GifWriteDefaults();
  d = gif::GifSettingsFromDialog(o.RzComboBoxGIFReduction, o.RzComboBoxGIFDither, o.RzComboBoxGIFCompr, d);
}

}  // namespace

void TBatch::SaveResult() {
  if (!WorkBitmap) throw BatchError("no image to write for " + SourceFileName);

  // Names the output, applies the existing-file rule and writes what encode gives; false when the file is
  // not to be written. A writer's failure and a write error leave as a BatchError that names the file.
  auto write = [this](int page, auto&& encode) {
    const std::string name = OutputFileName(host_.GetOptions(), SourceFileName, SeqNumber, OutputExtension(page));
    const std::string path = OutputPath(host_.DestinationFolder(), name);
    if (!MayWriteOutput(host_, path)) return;
    // An empty working image (a file whose extension no reader takes) is no picture: some writers would
    // make a file that no program opens, so it fails like any other write, in every format.
    if (WorkBitmap->Empty()) throw BatchError("cannot write " + path + ": nothing was loaded from " + SourceFileName);
    FileBytes bytes;
    try {
      bytes = encode();
    } catch (const WriterRefusal& refusal) {
      if (page == kPageIco) throw;  // the icon branch tells it in the writer's own words
      throw BatchError("cannot write " + path + ": " + refusal.what());
    } catch (const std::exception& e) {
      throw BatchError("cannot write " + path + ": " + e.what());
    }
    try {
      WriteFileSafely(path, bytes);
    } catch (const FileWriteError& e) {
      throw BatchError(e.what());
    }
    LastWrittenFile = path;
  };

  // The formats are tested in this order, the page read afresh for each test.
  static constexpr int kOrder[] = {kPageJpeg2000, kPageBmp, kPageJpg, kPageGif, kPageTga,
                                   kPageTif,      kPagePng, kPagePcx, kPageIco, kPageEmf};
  for (int page : kOrder) {
    if (host_.GetOptions().FormatPage == page) {
      const Options& o = host_.GetOptions();
      TBitmap& image = *WorkBitmap;
      switch (page) {
        case kPageJpeg2000:
          write(page, [&] { return EncodeJp2(image); });
          break;
        case kPageBmp: {
          PixelFormat pf{};
          const bool chosen = ChosenDepth(o.RzRadioButtonBMP1bit, o.RzRadioButtonBMP4bits, o.RzRadioButtonBMP8bits,
                                          o.RzRadioButtonBMP16bits, o.RzRadioButtonBMP24bits,
                                          o.RzRadioButtonBMP32bits, pf);
          ReduceForBmpOrTga(image, chosen, pf);  // the working image itself is converted
          write(page, [&] { return EncodeBmp(image); });
          break;
        }
        case kPageJpg: {
          const int quality = o.RzTrackBarJPG;
          write(page, [&] { return EncodeJpeg(image, quality); });
          break;
        }
        case kPageGif:
          StoreGifOptions(o);
          write(page, [&] { return EncodeGif(image, GifWriteDefaults()); });
          break;
        case kPageTga: {
          PixelFormat pf{};
          const bool chosen = ChosenDepth(o.RzRadioButtonTGA1bit, o.RzRadioButtonTGA4bit, o.RzRadioButtonTGA8bit,
                                          o.RzRadioButtonTGA16bit, o.RzRadioButtonTGA24bit,
                                          o.RzRadioButtonTGA32bit, pf);
          TBitmap copy = image;  // the writer gets a converted copy
          ReduceForBmpOrTga(copy, chosen, pf);
          const bool rle = o.RzCheckBoxTGARLE;
          write(page, [&] { return EncodeTga(copy, rle); });
          break;
        }
        case kPageTif:
          write(page, [&] { return EncodeTiff(image); });
          break;
        case kPagePng: {
          const int level = o.RzTrackBarPNG;
          write(page, [&] { return EncodePng(image, level); });
          break;
        }
        case kPagePcx:
          write(page, [&] { return EncodePcx(image, 4); });
          break;
        case kPageIco:
          if (o.RzRadioButton256Colors) image.SetPixelFormat(PixelFormat::pf8bit);
          else if (o.RzRadioButton16Colors) image.SetPixelFormat(PixelFormat::pf4bit);
          try {
            write(page, [&] { return EncodeIcon(image); });
          } catch (const WriterRefusal& refusal) {
            // Told in the writer's own words; no file, and the batch goes on.
            host_.ShowMessage(refusal.what());
          }
          break;
        case kPageEmf:
          write(page, [&] { return EncodeEmf(image); });
          break;
      }
    }
    host_.ProcessMessages();
  }
}

}  // namespace ravlo
