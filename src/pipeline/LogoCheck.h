// The logo dialog's close check over its values, shared by the dialog and ravlo-batch, so that a logo the
// batch could not use is refused before the batch starts rather than left out of every file in silence.
#pragma once
#include <string>

#include "pipeline/Options.h"

namespace ravlo {

// "" when the logo settings pass; otherwise the dialog's message for the first failing test, in the
// dialog's order: the percent field on the picture page ("0", "00" or empty), the logo file (not an
// existing file), the text on the text page (empty). Nothing is tested while "Наносить логотип" is unticked.
// When the logo file is refused and `why` is given, it receives the system's reason ("it is a folder").
std::string LogoCloseRefusal(const Options& o, std::string* why = nullptr);

}  // namespace ravlo
