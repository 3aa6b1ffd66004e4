#include "pipeline/GifOptions.h"

#include <iterator>

namespace ravlo {

GifSettings GifSettingsFromLists(int reduction_index, int dither_index, int compr_index, const GifSettings& in_force) {
  // The lists' items in their order; "Оптимизированная Windows (256 цветов)" is palette kind 8 (7 is never
  // passed), "Nearest" is the last item but dither algorithm 0.
  static constexpr PaletteKind kPalettes[] = {
      PaletteKind::SystemPalette20, PaletteKind::HalftonePalette256, PaletteKind::WindowsGrey4,
      PaletteKind::BlackAndWhite,   PaletteKind::GreyScale256,       PaletteKind::Netscape216,
      PaletteKind::OptimizedWithSystem256};
  static constexpr DitherAlgorithm kDithers[] = {
      DitherAlgorithm::FloydSteinberg,    DitherAlgorithm::Stucki,         DitherAlgorithm::Sierra,
      DitherAlgorithm::JarvisJudiceNinke, DitherAlgorithm::StevensonArche, DitherAlgorithm::Burkes,
      DitherAlgorithm::Nearest};
  static constexpr GifEncodingMethod kMethods[] = {GifEncodingMethod::LZW, GifEncodingMethod::RLE};
  auto inside = [](int index, const auto& list) { return index >= 0 && index < static_cast<int>(std::size(list)); };
  GifSettings s = in_force;
  if (inside(reduction_index, kPalettes)) s.palette_kind = kPalettes[reduction_index];
  if (inside(dither_index, kDithers)) s.dither = kDithers[dither_index];
  if (inside(compr_index, kMethods)) s.encoding = kMethods[compr_index];
  return s;
}

}  // namespace ravlo
