#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pixel/Contributors.h"
#include "pixel/Resample.h"
#include "pixel/ResamplePlan.h"
#include "platform/Error.h"

#include "testkit/TestKit.h"

namespace ravlo {
namespace {

using test::RandomBitmap;

std::vector<uint8_t> Pixels(const TBitmap& b) {
  std::vector<uint8_t> out;
  for (int y = 0; y < b.Height(); ++y) out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + 3 * b.Width());
  return out;
}

// One axis's contributions as the resampler's plan holds them: for every output position, the weight and
// folded source pixel of each tap, the zero weights inside its window left out.
struct Tap {
  int32_t weight;
  int pixel;
};
using Taps = std::vector<Tap>;
std::vector<Taps> AxisTaps(int s, int d, float radius, FilterKernel kernel) {
  const detail::AxisPlan p = detail::MakeAxisPlan(s, d, AxisScale(s, d), radius, kernel);
  std::vector<Taps> out(static_cast<size_t>(d));
  for (int o = 0; o < d; ++o)
    for (int k = 0; k < p.count[o]; ++k)
      if (const int32_t w = p.weights[p.offset[o] + k]) out[o].push_back({w, p.fold[p.start[o] + k]});
  return out;
}

// Applies one output's taps to the scratch lines, in 32-bit integers, as the stretch is defined.
int32_t Apply(const Taps& taps, const std::vector<int32_t>& line) {
  int32_t sum = 0, sum_w = 0;
  for (const Tap& t : taps) {
    sum += t.weight * line[t.pixel];
    sum_w += t.weight;
  }
  if (sum_w != 0) return std::clamp(sum / sum_w, 0, 255);
  return static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(sum) >> 8, 255));
}

// The two-pass stretch walked literally: every row into an intermediate bitmap through three integer
// scratch lines, then every column of the intermediate, one at a time.
TBitmap LiteralResample(const TBitmap& src, int dw, int dh, FilterKernel kernel, float radius) {
  TBitmap target(dw, dh, PixelFormat::pf24bit);
  const int sw = src.Width(), sh = src.Height();
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return target;
  TBitmap work(dw, sh, PixelFormat::pf24bit);
  std::vector<int32_t> line[3];
  std::vector<Taps> list = AxisTaps(sw, dw, radius, kernel);
  for (auto& l : line) l.assign(sw, 0);
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x)
      for (int c = 0; c < 3; ++c) line[c][x] = src.ScanLine(y)[3 * x + c];
    for (int i = 0; i < dw; ++i)
      for (int c = 0; c < 3; ++c) work.ScanLine(y)[3 * i + c] = static_cast<uint8_t>(Apply(list[i], line[c]));
  }
  list = AxisTaps(sh, dh, radius, kernel);
  for (auto& l : line) l.assign(sh, 0);
  for (int x = 0; x < dw; ++x) {
    for (int y = 0; y < sh; ++y)
      for (int c = 0; c < 3; ++c) line[c][y] = work.ScanLine(y)[3 * x + c];
    for (int j = 0; j < dh; ++j)
      for (int c = 0; c < 3; ++c) target.ScanLine(j)[3 * x + c] = static_cast<uint8_t>(Apply(list[j], line[c]));
  }
  return target;
}

std::vector<int> Weights(const Taps& taps) {
  std::vector<int> w;
  for (const Tap& t : taps) w.push_back(t.weight);
  return w;
}
std::vector<int> Indexes(const Taps& taps) {
  std::vector<int> w;
  for (const Tap& t : taps) w.push_back(t.pixel);
  return w;
}

TEST(Resample, SameSizeWeights) {
  struct Case { int filter; std::vector<int> weights; };
  const Case cases[] = {
      {kFilterBox, {256}},           {kFilterTriangle, {256}},        {kFilterHermite, {256}},
      {kFilterBell, {32, 192, 32}},  {kFilterBSpline, {43, 171, 43}}, {kFilterLanczos3, {256}},
      {kFilterMitchell, {14, 228, 14}},
  };
  for (const Case& c : cases) {
    const std::vector<Taps> list = AxisTaps(9, 9, Filter(c.filter).radius, Filter(c.filter).kernel);
    EXPECT_EQ(Weights(list[4]), c.weights) << Filter(c.filter).name;
  }
}

TEST(Resample, SincIsTheExtendedSineRoundedToAFloat) {
  // The quick double sine must round to the same floats as sin(p) / p taken in extended precision.
  constexpr long double kPi = 3.141592653589793238462643383279502884L;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> any(0.0f, 3.0f);
  for (int i = 0; i < 20000; ++i) {
    const float t = i < 3000 ? i * 0.001f : any(rng);
    const float p = static_cast<float>(kPi * t);
    const float expected = t == 0 ? 1.0f : static_cast<float>(std::sin(static_cast<long double>(p)) / p);
    ASSERT_EQ(Sinc(t), expected) << std::hexfloat << t;
  }
}

TEST(Resample, WorkedLines) {
  // A line of 3 enlarged to 5 with Bell: the left end folds -1 onto 1, the right end 3 onto 2.
  const std::vector<Taps> bell = AxisTaps(3, 5, 1.5f, BellFilter);
  EXPECT_EQ(Weights(bell[0]), (std::vector<int>{32, 192, 32}));
  EXPECT_EQ(Indexes(bell[0]), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(Indexes(bell[4]), (std::vector<int>{1, 2, 2}));
  TBitmap line(3, 1, PixelFormat::pf24bit);
  const uint8_t p[3] = {100, 200, 60};
  for (int x = 0; x < 3; ++x) line.SetPixel(x, 0, MakeColor(p[x], p[x], p[x]));
  StretchResample(5, 1, kFilterBell, 0, line);
  EXPECT_EQ(ColorR(line.GetPixel(0, 0)), 125);
  EXPECT_EQ(ColorR(line.GetPixel(4, 0)), (32 * 200 + 224 * 60) / 256);

  // A one-pixel target sits on the first source pixel; Triangle weighs the whole line towards its start.
  const std::vector<Taps> tri = AxisTaps(5, 1, 1.0f, TriangleFilter);
  EXPECT_EQ(Weights(tri[0]), (std::vector<int>{10, 20, 31, 41, 51, 41, 31, 20, 10}));
  EXPECT_EQ(Indexes(tri[0]), (std::vector<int>{4, 3, 2, 1, 0, 1, 2, 3, 4}));

  // Box halfway between two inputs (2 enlarged to 3) takes the lower index only.
  const std::vector<Taps> box = AxisTaps(2, 3, 0.5f, BoxFilter);
  EXPECT_EQ(Indexes(box[1]), (std::vector<int>{0}));

  // A shrink so steep that every weight rounds to 0 takes the pixel nearest the centre, not black.
  const std::vector<Taps> steep = AxisTaps(1200, 1, 0.5f, BoxFilter);
  EXPECT_EQ(Weights(steep[0]), (std::vector<int>{256}));
  EXPECT_EQ(Indexes(steep[0]), (std::vector<int>{0}));
  // Two pixels under Lanczos 3: folded indexes that still fall outside are clamped into the line.
  for (const Taps& e : AxisTaps(2, 9, 3.0f, Lanczos3Filter))
    for (int i : Indexes(e)) EXPECT_TRUE(i == 0 || i == 1) << i;
}

TEST(Resample, SizesAndFormats) {
  for (int f = 0; f < kFilterCount; ++f) {
    TBitmap one(1, 1, PixelFormat::pf24bit);
    one.SetPixel(0, 0, MakeColor(10, 20, 30));
    StretchResample(4, 3, f, 0, one);  // a single source pixel is repeated
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(one.GetPixel(x, y), MakeColor(10, 20, 30)) << Filter(f).name;

    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
      TBitmap b = RandomBitmap(7, 6, 1);
      StretchResample(w, h, f, 0, b);
      EXPECT_EQ(b.Width(), w);
      EXPECT_EQ(b.Height(), h);
    }
  }
  // Filters whose off-centre weights round to 0 give a same-size image back unchanged.
  const TBitmap src = RandomBitmap(23, 19, 2);
  for (int f : {kFilterBox, kFilterTriangle, kFilterHermite, kFilterLanczos3}) {
    TBitmap b = src;
    StretchResample(23, 19, f, 0, b);
    EXPECT_EQ(Pixels(b), Pixels(src)) << Filter(f).name;
  }
  // Other depths are converted first.
  TBitmap grey(6, 4, PixelFormat::pf8bit);
  grey.Fill(MakeColor(255, 255, 255));
  StretchResample(3, 2, kFilterMitchell, 0, grey);
  EXPECT_EQ(grey.GetPixelFormat(), PixelFormat::pf24bit);
  EXPECT_EQ(grey.GetPixel(2, 1), MakeColor(255, 255, 255));

  TBitmap b = RandomBitmap(4, 4, 3);
  EXPECT_THROW(StretchResample(2, 2, 7, 0, b), ImageError);
  EXPECT_THROW(StretchResample(-2, 2, 0, 0, b), ImageError);
  EXPECT_EQ(Pixels(b), Pixels(RandomBitmap(4, 4, 3)));  // a failure leaves the bitmap as it was
}

TEST(Resample, NegativeLobesClampAtSharpEdges) {
  TBitmap edge(20, 1, PixelFormat::pf24bit);
  std::vector<int32_t> line(20, 0);
  for (int x = 10; x < 20; ++x) edge.SetPixel(x, 0, MakeColor(255, 255, 255)), line[x] = 255;
  for (int f : {kFilterLanczos3, kFilterMitchell}) {
    TBitmap b = edge;
    StretchResample(77, 1, f, 0, b);
    const std::vector<Taps> list = AxisTaps(20, 77, Filter(f).radius, Filter(f).kernel);
    int over = 0, under = 0;
    for (int x = 0; x < 77; ++x) {
      int32_t sum = 0, sum_w = 0;
      for (const Tap& c : list[x]) sum += c.weight * line[c.pixel], sum_w += c.weight;
      const int v = ColorR(b.GetPixel(x, 0));
      if (sum < 0) {
        EXPECT_EQ(v, 0) << x;
        ++under;
      }
      if (sum / sum_w > 255) {
        EXPECT_EQ(v, 255) << x;
        ++over;
      }
    }
    EXPECT_GT(over, 0);
    EXPECT_GT(under, 0);
  }
}

// Odd kernels give weight sums of 0 and negative sums; a huge flat one leaves the exact float range.
float OddKernel(float x) { return std::fabs(x) < 1.5f ? x : 0.0f; }
float NegativeKernel(float x) { return std::fabs(x) < 1.2f ? -1.0f + 0.3f * std::fabs(x) : 0.0f; }
float FlatKernel(float x) { return std::fabs(x) < 140 ? 1.0f : 0.0f; }
// Enlarging, weights of 33280 and -32000 that sum to 1280: inside the exact float range, beyond the 16 bits
// of the pair paths.
float TallKernel(float x) {
  if (x == 0) return 1.0f;
  return x > -1 && x < 0 ? 130.0f : x > 0 && x < 1 ? -125.0f : 0.0f;
}

// The paths this processor can run (the vector ones are skipped where it lacks them).
std::vector<detail::Path> Paths() {
  std::vector<detail::Path> paths = {detail::Path::kGeneric, detail::Path::kInteger};
  if (detail::StripAvx2()) paths.push_back(detail::Path::kAvx2);
  if (detail::StripAvx512()) paths.push_back(detail::Path::kAvx512);
  return paths;
}

TEST(Resample, FastPassesMatchTheLiteralStretch) {
  struct Size { int sw, sh, dw, dh; };
  const Size sizes[] = {
      {1, 1, 1, 1},    {1, 1, 7, 3},     {9, 1, 1, 4},     {2, 3, 9, 11},    {3, 5, 5, 3},   {17, 13, 5, 29},
      {31, 7, 97, 3},  {97, 23, 31, 61}, {200, 3, 3, 200}, {3, 200, 211, 2}, {41, 37, 41, 37}, {150, 130, 37, 41},
      {700, 2, 1, 1},  {13, 600, 40, 1},   {1500, 20, 37, 5}, {600, 17, 1300, 3},
  };
  struct Kernel { FilterKernel kernel; float radius; const char* name; };
  std::vector<Kernel> kernels;
  for (int f = 0; f < kFilterCount; ++f) kernels.push_back({Filter(f).kernel, Filter(f).radius, Filter(f).name});
  kernels.push_back({OddKernel, 1.5f, "odd"});
  kernels.push_back({NegativeKernel, 1.2f, "negative"});
  kernels.push_back({TallKernel, 1.0f, "tall"});
  uint32_t seed = 10;
  for (const Size& s : sizes) {
    const TBitmap src = RandomBitmap(s.sw, s.sh, ++seed);
    for (const Kernel& k : kernels) {
      const std::vector<uint8_t> expected = Pixels(LiteralResample(src, s.dw, s.dh, k.kernel, k.radius));
      for (detail::Path path : Paths()) {
        for (int threads : {1, 3}) {
          TBitmap out(s.dw, s.dh, PixelFormat::pf24bit);
          detail::ResampleIntoWith(k.kernel, k.radius, src, out, path, threads);
          ASSERT_EQ(Pixels(out), expected) << k.name << " " << s.sw << "x" << s.sh << " to " << s.dw << "x"
                                           << s.dh << " path " << static_cast<int>(path) << " threads " << threads;
        }
      }
    }
  }
  const detail::AxisPlan tall = detail::MakeAxisPlan(5, 9, AxisScale(5, 9), 1.0f, TallKernel);
  EXPECT_TRUE(tall.float_exact);
  EXPECT_FALSE(tall.pairs_fit);
  // Weight sums beyond the exact float range take the integer path, with the same result.
  const TBitmap src = RandomBitmap(20, 18, 99);
  TBitmap out(301, 7, PixelFormat::pf24bit);
  EXPECT_FALSE(detail::MakeAxisPlan(20, 301, AxisScale(20, 301), 140, FlatKernel).float_exact);
  ResampleInto(FlatKernel, 140, src, out);
  EXPECT_EQ(Pixels(out), Pixels(LiteralResample(src, 301, 7, FlatKernel, 140)));
}

TEST(Resample, SimdSwitchNamesAPath) {
  struct Case { const char* value; detail::Path path; };
  const Case cases[] = {{"scalar", detail::Path::kGeneric}, {"avx2", detail::Path::kAvx2},
                        {"avx512", detail::Path::kAvx512},  {nullptr, detail::Path::kBest},
                        {"", detail::Path::kBest},          {"AVX2", detail::Path::kBest},
                        {"sse", detail::Path::kBest}};
  for (const Case& c : cases) EXPECT_EQ(detail::ForcedPath(c.value), c.path) << (c.value ? c.value : "unset");
  // Whatever the variable says, the default path is one the processor runs.
  const std::string best = detail::BestPathName();
  EXPECT_TRUE(best == "scalar" || (best == "avx2" && detail::StripAvx2()) || (best == "avx512" && detail::StripAvx512()))
      << best;
}

TEST(Resample, FloatDivisionIsExact) {
  // n * (1/w rounded up) grows with n, so it equals n div w everywhere once it does on both sides of every
  // step of n div w; checked for every divisor the float path accepts.
  for (int32_t w = 1; w <= detail::kExactWeightSum; ++w) {
    const float r = detail::ReciprocalUp(w);
    for (int32_t q = 1; q <= 256; ++q) {
      for (int32_t n : {q * w - 1, q * w}) {
        ASSERT_EQ(detail::DivideClampFloat(static_cast<float>(n), r, false), detail::DivideClamp(n, w))
            << n << " / " << w;
      }
    }
    ASSERT_EQ(detail::DivideClampFloat((1 << 24) - 1, r, false), 255);
    ASSERT_EQ(detail::DivideClampFloat(-static_cast<float>(w) * 3, r, false), 0);
  }
  for (int32_t n : {-70000, -1, 0, 255, 256, 65535, 65536, 1 << 20})
    EXPECT_EQ(detail::DivideClampFloat(static_cast<float>(n), 0, true),
              std::min<uint32_t>(static_cast<uint32_t>(n) >> 8, 255));
}

}  // namespace
}  // namespace ravlo
