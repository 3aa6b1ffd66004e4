/*
 * Converts text to an int by gathering digits in a wider integer and applying the sign last.
 */
#include "pipeline/Options.h"

#include <stdexcept>

#include "pipeline/BatchError.h"

namespace ravlo {

int StrToInt(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) throw ConversionError("'" + text + "' is not a valid integer value");
  long long v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') throw ConversionError("'" + text + "' is not a valid integer value");
    v = v * 10 + (c - '0');
    // Tested after each digit, so v cannot overflow however long the text is; 2147483648 passes
    // because "-2147483648" needs it.
    if (v > 2147483648LL) throw ConversionError("'" + text + "' is not a valid integer value");
  }
  if (negative) v = -v;
  // Without a minus sign, 2147483648 gets this far and is refused here.
  if (v > 2147483647LL) throw ConversionError("'" + text + "' is not a valid integer value");
  return static_cast<int>(v);
}

}  // namespace ravlo
