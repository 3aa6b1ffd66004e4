// The weights of one axis of the two-pass stretch: for every output position, the source positions that
// contribute to it and their fixed-point weights (256 stands for 1.0), computed once before the pass.
#pragma once
#include <cstdint>
#include <vector>

#include "pixel/Filters.h"

namespace ravlo {

struct TWeightedPixel {
  int32_t weight;  // 256 = 1.0
  int32_t pixel;   // source index along the axis, already folded into the line
};
using TContributors = std::vector<TWeightedPixel>;

struct TContributorEntry {
  int32_t count = 0;  // entries of `contributors` in use
  TContributors contributors;
};
using TContributorList = std::vector<TContributorEntry>;

// The scale of an axis from the source extent s to the target extent d (both > 0): the end points map
// onto each other, (d - 1) / (s - 1), except for one-pixel lines, where it is d / s.
float AxisScale(int s, int d);

// Where a source position j outside 0..s-1 reads from: the left end mirrors about pixel 0 (-j), the right
// end about the edge (2s - 1 - j). A position still outside after that (a line of one or two pixels under
// a wide filter) is clamped to the nearest end pixel, so it always reads a pixel of the same line.
int FoldIndex(int64_t j, int s);

// One contribution before folding: the weight and the unfolded source position.
struct RawContribution {
  int32_t weight;
  int64_t position;
};

// Calls add(output, weight, position) for every non-zero weight of every output position 0..d-1, in
// increasing position order. An output whose weights all round to zero takes the source pixel nearest
// its centre instead (weight 256), as black would plainly be wrong there.
template <class Add>
void ForEachContribution(int s, int d, float scale, float radius, TFilterKernel kernel, Add&& add);

// The contributions of every output position, with folded indexes.
TContributorList BuildContributors(int s, int d, float scale, float radius, TFilterKernel kernel);

}  // namespace ravlo

#include "pixel/ContributorsImpl.h"
