// The weights of one axis of the two-pass stretch: for every output position, the source positions that
// contribute to it and their fixed-point weights (256 stands for 1.0). The resampler's axis plan
// (ResamplePlan.h) is built from these once before the pass.
#pragma once
#include <cstdint>

#include "pixel/Filters.h"

namespace ravlo {

// The scale of an axis from the source extent s to the target extent d (both > 0): the end points map
// onto each other, (d - 1) / (s - 1), except for one-pixel lines, where it is d / s.
float AxisScale(int s, int d);

// Where a source position j outside 0..s-1 reads from: the left end mirrors about pixel 0 (-j), the right
// end about the edge (2s - 1 - j). A position still outside after that (a line of one or two pixels under
// a wide filter) is clamped to the nearest end pixel, so it always reads a pixel of the same line.
int FoldIndex(int64_t j, int s);

// Calls add(output, weight, position) for every non-zero weight of every output position 0..d-1, in
// increasing position order. An output whose weights all round to zero takes the source pixel nearest
// its centre instead (weight 256), as black would plainly be wrong there.
template <class Add>
void ForEachContribution(int s, int d, float scale, float radius, FilterKernel kernel, Add&& add);

}  // namespace ravlo

#include "pixel/ContributorsImpl.h"
