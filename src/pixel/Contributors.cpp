#include "pixel/Contributors.h"

namespace ravlo {

float AxisScale(int s, int d) {
  if (s == 1 || d == 1) return static_cast<float>(static_cast<long double>(d) / s);
  return static_cast<float>(static_cast<long double>(d - 1) / (s - 1));
}

int FoldIndex(int64_t j, int s) {
  if (j < 0) j = -j;
  else if (j >= s) j = 2 * static_cast<int64_t>(s) - 1 - j;
  return static_cast<int>(std::clamp<int64_t>(j, 0, s - 1));
}

TContributorList BuildContributors(int s, int d, float scale, float radius, TFilterKernel kernel) {
  CheckAxis(s, d, scale, radius);
  TContributorList list(static_cast<size_t>(d));
  const float w = scale < 1.0f ? radius / scale : radius;
  const auto reserve = static_cast<size_t>(std::trunc(2.0L * std::min(w, 0x1p24f) + 1));
  for (TContributorEntry& e : list) e.contributors.reserve(reserve);
  ForEachContribution(s, d, scale, radius, kernel, [&](int i, int32_t weight, int64_t j) {
    TContributorEntry& e = list[i];
    e.contributors.push_back({weight, FoldIndex(j, s)});
    ++e.count;
  });
  return list;
}

}  // namespace ravlo
