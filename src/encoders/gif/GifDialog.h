// The GIF page of the output format dialog: its three lists' item indexes as writer options.
#pragma once
#include "encoders/Writers.h"

namespace ravlo::gif {

// "Тип палитры", "Сглаживание переходов" and "Способ сжатия" item indexes; an index outside a list
// (an empty selection) keeps that option's previous value.
GifSettings GifSettingsFromDialog(int reduction_index, int dither_index, int compr_index,
                                  const GifSettings& previous);

}  // namespace ravlo::gif
