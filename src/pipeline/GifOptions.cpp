/*
 * Starts from the settings in force and overwrites only the fields whose list index names an item.
 */
#include "pipeline/GifOptions.h"

#include <iterator>

#include "pipeline/ControlLists.h"

namespace ravlo {

GifSettings GifSettingsFromLists(int reduction_index, int dither_index, int compr_index, const GifSettings& in_force) {
  // Runs before each subscript, so an index of -1 never reads outside an array; that one field
  // keeps its value while the other two can still change.
  auto inside = [](int index, const auto& list) { return index >= 0 && index < static_cast<int>(std::size(list)); };
  GifSettings s = in_force;
  if (inside(reduction_index, kGifPaletteItems)) s.palette_kind = kGifPaletteItems[reduction_index].value;
  if (inside(dither_index, kGifDitherItems)) s.dither = kGifDitherItems[dither_index].value;
  if (inside(compr_index, kGifCompressionItems)) s.encoding = kGifCompressionItems[compr_index].value;
  return s;
}

GifSettings GifSettingsOf(const Options& o, const GifSettings& in_force) {
  return GifSettingsFromLists(o.RzComboBoxGIFReduction, o.RzComboBoxGIFDither, o.RzComboBoxGIFCompr, in_force);
}

}  // namespace ravlo
