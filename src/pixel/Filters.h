// The seven reconstruction kernels of the resampler, indexed as the filter list of the output format dialog
// lists them. Every kernel takes and returns a 32-bit float; its expression is evaluated in extended
// precision and rounded to a float on return, so the weights come out the same on every machine.
#pragma once

namespace ravlo {

using FilterKernel = float (*)(float x);

enum FilterIndex {
  kFilterBox = 0,
  kFilterTriangle,
  kFilterHermite,
  kFilterBell,
  kFilterBSpline,
  kFilterLanczos3,
  kFilterMitchell,
  kFilterCount
};

float BoxFilter(float x);
float TriangleFilter(float x);
float HermiteFilter(float x);
float BellFilter(float x);
float BSplineFilter(float x);
float Lanczos3Filter(float x);
float MitchellFilter(float x);
// sin(pi x) / (pi x), with pi x rounded to a float before the sine; 1 at 0.
float Sinc(float x);

struct FilterInfo {
  const char* name;      // the text of the filter list
  FilterKernel kernel;
  float radius;          // support: the kernel is 0 at and beyond it
};

// The row of the filter table for an index 0..6; throws ImageError for any other index.
const FilterInfo& Filter(int index);

}  // namespace ravlo
