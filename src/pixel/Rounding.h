// Integers from extended-precision values without the library or mode switches: a plain cast of a long
// double to an integer sets the x87 truncating mode and back around every conversion, and the library's
// rounding functions are calls; both cost more than the arithmetic they end.
#pragma once
#include <cstdint>

namespace ravlo {

// The nearest integral value, halves to even (the default rounding mode), for |v| < 2^62: adding
// 1.5 * 2^63 leaves no fraction bits in the 64-bit significand, so the sum is rounded to an integer.
inline long double RintExtended(long double v) {
  constexpr long double kShift = 0x1.8p63L;
  return (v + kShift) - kShift;
}

// An integral value as an integer, |v| < 2^53 (exact through a double).
inline int64_t IntegralToInt(long double v) { return static_cast<int64_t>(static_cast<double>(v)); }

// round(v), halves to even, floor(v) and ceil(v) as integers, for |v| < 2^53.
inline int64_t RoundHalfEven(long double v) { return IntegralToInt(RintExtended(v)); }
inline int64_t FloorToInt(long double v) {
  const long double r = RintExtended(v);
  return IntegralToInt(r > v ? r - 1 : r);
}
inline int64_t CeilToInt(long double v) {
  const long double r = RintExtended(v);
  return IntegralToInt(r < v ? r + 1 : r);
}

}  // namespace ravlo
