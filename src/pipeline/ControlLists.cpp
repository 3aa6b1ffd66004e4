/*
 * Takes a kernel item's text from the kernel itself, because its entry in the list holds a null
 * text; the remaining item has its own.
 */
#include "pipeline/ControlLists.h"

namespace ravlo {

const char* FilterItemText(int item) { return item < kFilterCount ? Filter(item).name : kFilterItems[item].text; }

}  // namespace ravlo
