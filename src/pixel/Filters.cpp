#include "pixel/Filters.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "pixel/Rounding.h"
#include "platform/Error.h"

namespace ravlo {

namespace {
constexpr long double kPi = 3.141592653589793238462643383279502884L;
}

float BoxFilter(float x) { return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f; }

float TriangleFilter(float x) {
  const long double t = std::fabs(x);
  return t < 1 ? static_cast<float>(1 - t) : 0.0f;
}

float HermiteFilter(float x) {
  const long double t = std::fabs(x);
  return t < 1 ? static_cast<float>((2 * t - 3) * (t * t) + 1) : 0.0f;
}

float BellFilter(float x) {
  const long double t = std::fabs(x);
  if (t < 0.5L) return static_cast<float>(0.75L - t * t);
  if (t < 1.5L) {
    const long double u = t - 1.5L;
    return static_cast<float>(0.5L * (u * u));
  }
  return 0.0f;
}

float BSplineFilter(float x) {
  const long double t = std::fabs(x);
  if (t < 1) {
    const long double tt = t * t;
    return static_cast<float>(0.5L * tt * t - tt + 2.0L / 3.0L);
  }
  if (t < 2) {
    const long double u = 2 - t;
    return static_cast<float>(u * u * u / 6);
  }
  return 0.0f;
}

namespace {

// sin p in extended precision for |p| < 2^20: p less the nearest multiple k of pi/2, with pi/2 in three
// parts (the first two multiply exactly), then the Taylor series of sin or cos on [-pi/4, pi/4], whose
// terms beyond those taken stay below 2^-70.
struct TaylorTerms {
  long double sin[10];  // -1/3!, 1/5!, ..., 1/21!
  long double cos[11];  // -1/2!, 1/4!, ..., 1/22!
  constexpr TaylorTerms() : sin{}, cos{} {
    long double f = 1;
    for (int n = 2; n <= 22; ++n) {
      f *= n;
      const long double term = ((n / 2) % 2 ? -1 : 1) / f;
      if (n % 2) sin[(n - 3) / 2] = term;
      else cos[(n - 2) / 2] = term;
    }
  }
};
constexpr TaylorTerms kTaylor;

long double SinExtended(long double p) {
  constexpr long double kTwoOverPi = 0x1.45F306DC9C882A54p-1L;
  constexpr long double kC1 = 0x1.921FB544p0L, kC2 = 0x42D18469p-64L, kC3 = 0x898CC51701B839A2p-128L;
  const long double k = RintExtended(p * kTwoOverPi);
  const long double r = ((p - k * kC1) - k * kC2) - k * kC3;
  const long double rr = r * r;
  const auto quadrant = IntegralToInt(k) & 3;
  long double poly = 0, v;
  if (quadrant % 2 == 0) {
    for (int i = 9; i >= 0; --i) poly = kTaylor.sin[i] + rr * poly;
    v = r + r * rr * poly;
  } else {
    for (int i = 10; i >= 0; --i) poly = kTaylor.cos[i] + rr * poly;
    v = 1 + rr * poly;
  }
  return quadrant >= 2 ? -v : v;
}

// True when d lies within 2^-45 of it from a point halfway between two floats, where the float that d
// rounds to could differ from the one the exact value rounds to.
bool NearFloatMidpoint(double d) {
  const float f = static_cast<float>(d);
  if (!(std::fabs(f) > 0x1p-100f && std::fabs(f) < 0x1p100f)) return true;
  // The two neighbours of f (one step of the magnitude bits either way, whatever the sign).
  const auto bits = std::bit_cast<uint32_t>(f);
  const double a = std::bit_cast<float>(bits - 1), b = std::bit_cast<float>(bits + 1);
  const double margin = std::fabs(d) * 0x1p-45;
  return std::fabs(d - (f + a) / 2) <= margin || std::fabs(d - (f + b) / 2) <= margin;
}

}  // namespace

// sin(p) / p in extended precision, rounded to a float. The double sine of the library (error below one
// unit in the last place) and one division leave d within 2^-51 of the exact quotient, so where d is not
// near the midpoint between two floats it rounds to the same float as the extended quotient; the rare
// others take the extended sine.
float Sinc(float x) {
  if (x == 0.0f) return 1.0f;
  const float p = static_cast<float>(kPi * x);
  const double d = std::sin(static_cast<double>(p)) / p;
  if (!NearFloatMidpoint(d)) return static_cast<float>(d);
  return static_cast<float>(SinExtended(p) / p);
}

float Lanczos3Filter(float x) {
  const float t = std::fabs(x);
  if (t < 3.0f) {
    // t / 3 and the product of two floats come out the same rounded once to a float as through an extended
    // intermediate: the quotient is never that close to a midpoint between floats and the product is exact.
    const float third = t / 3.0f;
    return static_cast<float>(static_cast<double>(Sinc(t)) * Sinc(third));
  }
  return 0.0f;
}

// The cubic with B = C = 1/3; the numerator is rounded to a float before the division by 6.
float MitchellFilter(float x) {
  const long double t = std::fabs(x);
  const long double tt = t * t;
  if (t < 1) {
    const float num = static_cast<float>(7 * (tt * t) - 12 * tt + 16.0L / 3.0L);
    return static_cast<float>(num / 6.0L);
  }
  if (t < 2) {
    const float num = static_cast<float>(-(7.0L / 3.0L) * (tt * t) + 12 * tt - 20 * t + 32.0L / 3.0L);
    return static_cast<float>(num / 6.0L);
  }
  return 0.0f;
}

const FilterInfo& Filter(int index) {
  static const FilterInfo table[kFilterCount] = {
      {"BOX Filter", BoxFilter, 0.5f},           {"Triangle Filter", TriangleFilter, 1.0f},
      {"Hermite Filter", HermiteFilter, 1.0f},   {"Bell Filter", BellFilter, 1.5f},
      {"B-Spline Filter", BSplineFilter, 2.0f},  {"Lanczos 3 Filter", Lanczos3Filter, 3.0f},
      {"Mitchell Filter", MitchellFilter, 2.0f},
  };
  if (index < 0 || index >= kFilterCount) throw ImageError("no resampling filter " + std::to_string(index));
  return table[index];
}

}  // namespace ravlo
