/*
 * Gives an axis its scale and brings positions outside the line back onto it.
 */
#include "pixel/Contributors.h"

namespace ravlo {

float AxisScale(int s, int d) {
  // Avoids dividing by zero for s = 1 and a zero scale for d = 1.
  if (s == 1 || d == 1) return static_cast<float>(static_cast<long double>(d) / s);
  return static_cast<float>(static_cast<long double>(d - 1) / (s - 1));
}

// With s = 10, -2 reads pixel 2, 10 reads 9 and 11 reads 8.
int FoldIndex(int64_t j, int s) {
  if (j < 0) j = -j;
  else if (j >= s) j = 2 * static_cast<int64_t>(s) - 1 - j;
  return static_cast<int>(std::clamp<int64_t>(j, 0, s - 1));
}

}  // namespace ravlo
