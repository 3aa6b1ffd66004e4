// The GIF page's three lists of the output format dialog as the GIF writer's options.
#pragma once
#include "encoders/Writers.h"
#include "pipeline/Options.h"

namespace ravlo {

// "Тип палитры", "Сглаживание переходов" and "Способ сжатия" item indexes to the writer's values (the items'
// values in pipeline/ControlLists.h). An index outside its list (an empty selection) keeps the value in
// force: TBatch::GifInForce carries it from one GIF to the next.
GifSettings GifSettingsFromLists(int reduction_index, int dither_index, int compr_index, const GifSettings& in_force);

// The GIF step's one reading of the options: the three lists of the GIF page.
GifSettings GifSettingsOf(const Options& o, const GifSettings& in_force);

}  // namespace ravlo
