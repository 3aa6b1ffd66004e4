#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "pixel/Contributors.h"
#include "pixel/ResamplePlan.h"
#include "platform/Error.h"

namespace ravlo::detail {

float ReciprocalUp(int32_t w) {
  float r = 1.0f / static_cast<float>(w);
  if (static_cast<double>(r) * w < 1.0) r = std::nextafter(r, 2.0f);
  return r;
}

uint8_t DivideClamp(int32_t n, int32_t w) {
  const int32_t q = n / w;  // truncates toward zero
  return static_cast<uint8_t>(std::clamp(q, 0, 255));
}

uint8_t DivideClampFloat(float n, float reciprocal, bool zero_sum) {
  if (zero_sum) {
    // The sum shifted right by 8 bits as an unsigned value: a negative sum becomes very large.
    if (n < 0) return 255;
    return static_cast<uint8_t>(std::min(static_cast<int32_t>(n * (1.0f / 256)), 255));
  }
  const float q = std::max(n, 0.0f) * reciprocal;
  return static_cast<uint8_t>(std::min(static_cast<int32_t>(q), 255));
}

AxisPlan MakeAxisPlan(int s, int d, float scale, float radius, TFilterKernel kernel) {
  CheckAxis(s, d, scale, radius);
  AxisPlan p;
  p.source = s;
  p.outputs = d;
  p.start.resize(d);
  p.count.resize(d);
  p.offset.resize(d);
  p.reciprocal.resize(d);
  p.zero_sum.resize(d);
  const float w = scale < 1.0f ? radius / scale : radius;
  const auto reserve = static_cast<size_t>(d) * static_cast<size_t>(std::min(2.0f * w + 3, 1e6f));
  p.weights.reserve(reserve);
  p.fweights.reserve(reserve);
  std::vector<int64_t> first_position(d);

  // The contributions arrive in order of output and position; every output has at least one. Each
  // output's window runs from its first to its last contribution, zero weights inside it included.
  std::vector<int32_t> cur_w;
  std::vector<int64_t> cur_j;
  int current = -1;
  const auto flush = [&] {
    const int i = current;
    const int64_t first = cur_j.front();
    first_position[i] = first;
    p.count[i] = static_cast<int>(cur_j.back() - first + 1);
    p.offset[i] = static_cast<int>(p.weights.size());
    p.weights.resize(p.weights.size() + p.count[i], 0);
    int64_t sum = 0, sum_abs = 0;
    for (size_t k = 0; k < cur_w.size(); ++k) {
      p.weights[p.offset[i] + (cur_j[k] - first)] = cur_w[k];
      sum += cur_w[k];
      sum_abs += std::abs(cur_w[k]);
    }
    if (sum_abs * 255 >= (int64_t(1) << 24) || std::abs(sum) > kExactWeightSum) p.float_exact = false;
    p.zero_sum[i] = sum == 0;
    const bool negate = sum < 0;
    p.reciprocal[i] = sum == 0 ? 1.0f / 256 : ReciprocalUp(static_cast<int32_t>(negate ? -sum : sum));
    for (int k = 0; k < p.count[i]; ++k) {
      const int32_t wk = p.weights[p.offset[i] + k];
      p.fweights.push_back(static_cast<float>(negate ? -wk : wk));
    }
    cur_w.clear();
    cur_j.clear();
  };
  ForEachContribution(s, d, scale, radius, kernel, [&](int i, int32_t weight, int64_t j) {
    if (i != current) {
      if (current >= 0) flush();
      current = i;
    }
    cur_w.push_back(weight);
    cur_j.push_back(j);
  });
  if (current >= 0) flush();

  int64_t lo = 0, hi = 0;
  for (int i = 0; i < d; ++i) {
    lo = i ? std::min(lo, first_position[i]) : first_position[i];
    hi = i ? std::max(hi, first_position[i] + p.count[i] - 1) : first_position[i] + p.count[i] - 1;
  }
  if (hi - lo >= INT32_MAX / kLanes) throw ImageError("resampling window too wide");
  p.ext_begin = lo;
  p.ext_count = static_cast<int>(hi - lo + 1);
  p.fold.resize(p.ext_count);
  for (int e = 0; e < p.ext_count; ++e) p.fold[e] = FoldIndex(lo + e, s);
  for (int i = 0; i < d; ++i) p.start[i] = static_cast<int>(first_position[i] - lo);
  return p;
}

size_t StripBufferFloats(const AxisPlan& plan) {
  return (static_cast<size_t>(plan.ext_count) + kStripRows) / kStripRows * kStripRows * kLanes;
}

void StripGeneric(const AxisPlan& p, const uint8_t* const* rows, int valid, uint8_t* dst, size_t dst_stride,
                  int first_pixel, float* buffer) {
  int built = 0;
  for (int o = 0; o < p.outputs; ++o) {
    const int start = p.start[o], n = p.count[o];
    for (; built < start + n; ++built) {
      float* entry = buffer + static_cast<size_t>(built) * kLanes;
      const size_t px = 3 * static_cast<size_t>(p.fold[built]);
      for (int r = 0; r < kStripRows; ++r)
        for (int c = 0; c < 3; ++c) entry[c * kStripRows + r] = rows[r][px + c];
    }
    float acc[kLanes] = {};
    const float* w = p.fweights.data() + p.offset[o];
    const float* entry = buffer + static_cast<size_t>(start) * kLanes;
    for (int t = 0; t < n; ++t, entry += kLanes)
      for (int k = 0; k < kLanes; ++k) acc[k] += w[t] * entry[k];
    uint8_t* out = dst + o * dst_stride + 3 * static_cast<size_t>(first_pixel);
    for (int r = 0; r < valid; ++r)
      for (int c = 0; c < 3; ++c)
        out[3 * r + c] = DivideClampFloat(acc[c * kStripRows + r], p.reciprocal[o], p.zero_sum[o]);
  }
}

void StripInteger(const AxisPlan& p, const uint8_t* const* rows, int valid, uint8_t* dst, size_t dst_stride,
                  int first_pixel, float*) {
  for (int o = 0; o < p.outputs; ++o) {
    const int32_t* w = p.weights.data() + p.offset[o];
    const int* fold = p.fold.data() + p.start[o];
    uint8_t* out = dst + o * dst_stride + 3 * static_cast<size_t>(first_pixel);
    for (int r = 0; r < valid; ++r) {
      int32_t sum[3] = {}, sum_w = 0;
      for (int t = 0; t < p.count[o]; ++t) {
        const uint8_t* px = rows[r] + 3 * static_cast<size_t>(fold[t]);
        for (int c = 0; c < 3; ++c) sum[c] += w[t] * px[c];
        sum_w += w[t];
      }
      for (int c = 0; c < 3; ++c)
        out[3 * r + c] = sum_w != 0 ? DivideClamp(sum[c], sum_w)
                                    : static_cast<uint8_t>(std::min(static_cast<uint32_t>(sum[c]) >> 8, 255u));
    }
  }
}

StripFunction StripFor(Path path) {
  switch (path) {
    case Path::kBest:
      if (StripAvx512()) return StripAvx512();
      if (StripAvx2()) return StripAvx2();
      return StripGeneric;
    case Path::kGeneric: return StripGeneric;
    case Path::kInteger: return StripInteger;
    case Path::kAvx2: return StripAvx2();
    case Path::kAvx512: return StripAvx512();
  }
  return nullptr;
}

void RunPass(const AxisPlan& plan, const uint8_t* src, size_t src_stride, int rows, uint8_t* dst,
             size_t dst_stride, int threads, Path path) {
  StripFunction strip = plan.float_exact ? StripFor(path) : StripInteger;
  if (!strip) throw ImageError("this processor lacks the chosen resampling path");
  const int strips = (rows + kStripRows - 1) / kStripRows;
  threads = std::clamp(threads, 1, std::max(strips, 1));
  const size_t floats = strip == StripInteger ? 0 : StripBufferFloats(plan);
  // Each strip builds the entries it reads, so the buffers need no clearing.
  std::vector<std::unique_ptr<float[]>> buffers(threads);
  for (auto& b : buffers) b.reset(new float[floats]);

  auto work = [&](int t) {
    const int first = static_cast<int>(static_cast<int64_t>(strips) * t / threads);
    const int last = static_cast<int>(static_cast<int64_t>(strips) * (t + 1) / threads);
    const uint8_t* row_ptrs[kStripRows];
    for (int k = first; k < last; ++k) {
      const int row0 = k * kStripRows;
      const int valid = std::min(kStripRows, rows - row0);
      for (int r = 0; r < kStripRows; ++r) row_ptrs[r] = src + static_cast<size_t>(row0 + (r < valid ? r : 0)) * src_stride;
      strip(plan, row_ptrs, valid, dst, dst_stride, row0, buffers[t].get());
    }
  };
  if (threads == 1) {
    work(0);
    return;
  }
  std::vector<std::thread> pool;
  try {
    for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  } catch (...) {
    for (std::thread& th : pool) th.join();
    throw;
  }
  work(0);
  for (std::thread& th : pool) th.join();
}

}  // namespace ravlo::detail
