#include "encoders/Writers.h"
#include "encoders/gif/GifDialog.h"
#include "encoders/gif/GifImage.h"

namespace ravlo {

GifSettings& GifWriteDefaults() {
  static GifSettings defaults;
  return defaults;
}

FileBytes EncodeGif(const TBitmap& bitmap, const GifSettings& settings) {
  gif::TGIFImage image(settings);
  image.Assign(bitmap);
  FileBytes out;
  image.SaveToStream(out);
  return out;
}

namespace gif {

GifSettings GifSettingsFromDialog(int reduction_index, int dither_index, int compr_index,
                                  const GifSettings& previous) {
  static constexpr PaletteKind kPalettes[] = {
      PaletteKind::SystemPalette20, PaletteKind::HalftonePalette256, PaletteKind::WindowsGrey4,
      PaletteKind::BlackAndWhite,   PaletteKind::GreyScale256,       PaletteKind::Netscape216,
      PaletteKind::OptimizedWithSystem256};
  static constexpr DitherAlgorithm kDithers[] = {
      DitherAlgorithm::FloydSteinberg,    DitherAlgorithm::Stucki,         DitherAlgorithm::Sierra,
      DitherAlgorithm::JarvisJudiceNinke, DitherAlgorithm::StevensonArche, DitherAlgorithm::Burkes,
      DitherAlgorithm::Nearest};
  static constexpr GifEncodingMethod kMethods[] = {GifEncodingMethod::LZW, GifEncodingMethod::RLE};
  GifSettings s = previous;
  if (reduction_index >= 0 && reduction_index < 7) s.palette_kind = kPalettes[reduction_index];
  if (dither_index >= 0 && dither_index < 7) s.dither = kDithers[dither_index];
  if (compr_index >= 0 && compr_index < 2) s.encoding = kMethods[compr_index];
  return s;
}

}  // namespace gif
}  // namespace ravlo
