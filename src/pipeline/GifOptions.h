// The GIF page's three lists of the output format dialog as the GIF writer's options.
#pragma once
#include "encoders/Writers.h"

namespace ravlo {

// "Тип палитры", "Сглаживание переходов" and "Способ сжатия" item indexes to the writer's values. An index
// outside its list (an empty selection) keeps the value in force: TBatch::GifInForce carries it from one GIF
// to the next.
GifSettings GifSettingsFromLists(int reduction_index, int dither_index, int compr_index, const GifSettings& in_force);

}  // namespace ravlo
