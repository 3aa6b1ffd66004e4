// The strip of the resampler with AVX-512 (F and BW): 16-pixel loads, one 16 x 16 transpose per group of
// 16 entries, 3 vectors of 16 floats per entry. Chosen at run time; results equal the generic strip's.
#include "pixel/ResamplePlan.h"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 reports the deliberately undefined pass-through vectors inside its own AVX-512 intrinsics.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include <cstring>

#define RAVLO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

namespace ravlo::detail {
namespace {

// 16 pixels of 3 bytes at p as 32-bit lanes blue | green << 8 | red << 16; reads exactly 48 bytes.
RAVLO_AVX512 inline __m512i LoadPixels16(const uint8_t* p) {
  const __m512i bytes = _mm512_maskz_loadu_epi8(0x0000FFFFFFFFFFFFull, p);
  // Each 128-bit lane takes the 16 bytes that start at its first pixel...
  const __m512i lanes = _mm512_permutexvar_epi32(
      _mm512_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12), bytes);
  // ...and spreads its 4 pixels to 4 bytes each.
  const __m512i spread = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
  return _mm512_shuffle_epi8(lanes, spread);
}

// In: v[k] lane i = pixel i of row k. Out: v[i] lane k = row k of pixel i.
RAVLO_AVX512 inline void Transpose16(__m512i* v) {
  __m512i t[16], u[16];
  for (int k = 0; k < 16; k += 2) {
    t[k] = _mm512_unpacklo_epi32(v[k], v[k + 1]);
    t[k + 1] = _mm512_unpackhi_epi32(v[k], v[k + 1]);
  }
  // u[4g + e], 128-bit lane L: rows 4g..4g+3 of pixel 4L + e.
  for (int g = 0; g < 4; ++g) {
    u[4 * g + 0] = _mm512_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
    u[4 * g + 1] = _mm512_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
    u[4 * g + 2] = _mm512_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
    u[4 * g + 3] = _mm512_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
  }
  for (int e = 0; e < 4; ++e) {
    const __m512i a0 = _mm512_shuffle_i32x4(u[e], u[4 + e], 0x88), a1 = _mm512_shuffle_i32x4(u[e], u[4 + e], 0xDD);
    const __m512i a2 = _mm512_shuffle_i32x4(u[8 + e], u[12 + e], 0x88);
    const __m512i a3 = _mm512_shuffle_i32x4(u[8 + e], u[12 + e], 0xDD);
    v[e] = _mm512_shuffle_i32x4(a0, a2, 0x88);
    v[8 + e] = _mm512_shuffle_i32x4(a0, a2, 0xDD);
    v[4 + e] = _mm512_shuffle_i32x4(a1, a3, 0x88);
    v[12 + e] = _mm512_shuffle_i32x4(a1, a3, 0xDD);
  }
}

constexpr int kPrefetchBlocks = 21;  // about 1 KB ahead along a bitmap row

// Builds entries e..e+15 of the strip into slot.
struct BuildEntries16 {
  const AxisPlan& p;
  const StripIO& io;
  RAVLO_AVX512 void operator()(int e, float* slot) const {
    __m512i v[kStripRows];
    const int64_t j0 = p.ext_begin + e;
    if (j0 >= 0 && j0 + 16 <= p.source) {
      // Sixteen rows are read side by side, more streams than the hardware prefetcher follows well.
      for (int r = 0; r < kStripRows; ++r)
        _mm_prefetch(reinterpret_cast<const char*>(PixelAt(io, r, j0 + kPrefetchBlocks * kBlock)), _MM_HINT_T0);
      for (int r = 0; r < kStripRows; ++r) v[r] = LoadPixels16(PixelAt(io, r, j0));
    } else {
      for (int r = 0; r < kStripRows; ++r) {
        alignas(64) uint32_t px[16];
        for (int i = 0; i < 16; ++i) {
          const uint8_t* s = PixelAt(io, r, p.fold[e + i]);
          px[i] = s[0] | (s[1] << 8) | (uint32_t(s[2]) << 16);
        }
        v[r] = _mm512_load_si512(px);
      }
    }
    Transpose16(v);
    const __m512i byte = _mm512_set1_epi32(0xFF);
    for (int i = 0; i < 16; ++i, slot += kLanes) {
      _mm512_storeu_ps(slot, _mm512_cvtepi32_ps(_mm512_and_si512(v[i], byte)));
      _mm512_storeu_ps(slot + 16, _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(v[i], 8), byte)));
      _mm512_storeu_ps(slot + 32, _mm512_cvtepi32_ps(_mm512_srli_epi32(v[i], 16)));
    }
  }
};

struct InterleaveMasks {
  alignas(16) uint8_t m[3][3][16];  // [output 16-byte block][channel][byte]
  constexpr InterleaveMasks() : m{} {
    for (int k = 0; k < 48; ++k)
      for (int c = 0; c < 3; ++c) m[k / 16][c][k % 16] = (k % 3 == c) ? static_cast<uint8_t>(k / 3) : 0x80;
  }
};
constexpr InterleaveMasks kInterleave;

RAVLO_AVX512 inline __m128i Interleave(__m128i b, __m128i g, __m128i r, int block) {
  const auto* m = kInterleave.m[block];
  return _mm_or_si128(
      _mm_or_si128(_mm_shuffle_epi8(b, _mm_load_si128(reinterpret_cast<const __m128i*>(m[0]))),
                   _mm_shuffle_epi8(g, _mm_load_si128(reinterpret_cast<const __m128i*>(m[1])))),
      _mm_shuffle_epi8(r, _mm_load_si128(reinterpret_cast<const __m128i*>(m[2]))));
}

// The quotients of 16 sums as bytes (see ResamplePlan.h for why this is exact; the narrowing saturates
// quotients above 255).
RAVLO_AVX512 inline __m128i Quotient(__m512 sum, __m512 reciprocal) {
  const __m512 q = _mm512_mul_ps(_mm512_max_ps(sum, _mm512_setzero_ps()), reciprocal);
  return _mm512_cvtusepi32_epi8(_mm512_cvttps_epi32(q));
}

#define RAVLO_TAP(acc, k)                                                          \
  {                                                                                \
    const __m512 wt = _mm512_set1_ps(w[t + k]);                                    \
    acc##0 = _mm512_fmadd_ps(wt, _mm512_loadu_ps(entry + k * kLanes), acc##0);      \
    acc##1 = _mm512_fmadd_ps(wt, _mm512_loadu_ps(entry + k * kLanes + 16), acc##1); \
    acc##2 = _mm512_fmadd_ps(wt, _mm512_loadu_ps(entry + k * kLanes + 32), acc##2); \
  }

RAVLO_AVX512 void StripAvx512Impl(const AxisPlan& p, const StripIO& io, float* window_floats) {
  EntryWindow window(p, window_floats);
  const BuildEntries16 build{p, io};
  for (int o = 0; o < p.outputs; ++o) {
    const int start = p.start[o], n = p.count[o];
    window.Ensure(o, start + n, build);
    const float* w = p.fweights.data() + p.offset[o];
    const float* entry = window.Entry(start);
    __m512 a0 = _mm512_setzero_ps(), a1 = a0, a2 = a0, b0 = a0, b1 = a0, b2 = a0;
    __m512 c0 = a0, c1 = a0, c2 = a0, d0 = a0, d1 = a0, d2 = a0;
    int t = 0;
    for (; t + 4 <= n; t += 4, entry += 4 * kLanes) {
      RAVLO_TAP(a, 0)
      RAVLO_TAP(b, 1)
      RAVLO_TAP(c, 2)
      RAVLO_TAP(d, 3)
    }
    for (; t < n; ++t, entry += kLanes) RAVLO_TAP(a, 0)
    // Exact integer sums: the order of these additions does not matter.
    a0 = _mm512_add_ps(_mm512_add_ps(a0, b0), _mm512_add_ps(c0, d0));
    a1 = _mm512_add_ps(_mm512_add_ps(a1, b1), _mm512_add_ps(c1, d1));
    a2 = _mm512_add_ps(_mm512_add_ps(a2, b2), _mm512_add_ps(c2, d2));

    uint8_t* out = io.dst + o * io.dst_stride;
    alignas(16) uint8_t bytes[kLanes];
    if (p.zero_sum[o]) {
      alignas(64) float sums[kLanes];
      _mm512_store_ps(sums, a0);
      _mm512_store_ps(sums + 16, a1);
      _mm512_store_ps(sums + 32, a2);
      for (int r = 0; r < kStripRows; ++r)
        for (int c = 0; c < 3; ++c) bytes[3 * r + c] = DivideClampFloat(sums[c * kStripRows + r], 0, true);
      std::memcpy(out, bytes, 3 * static_cast<size_t>(io.valid));
      continue;
    }
    const __m512 rcp = _mm512_set1_ps(p.reciprocal[o]);
    const __m128i b = Quotient(a0, rcp), g = Quotient(a1, rcp), r = Quotient(a2, rcp);
    if (io.valid == kStripRows) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Interleave(b, g, r, 0));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), Interleave(b, g, r, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), Interleave(b, g, r, 2));
    } else {
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes), Interleave(b, g, r, 0));
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 16), Interleave(b, g, r, 1));
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 32), Interleave(b, g, r, 2));
      std::memcpy(out, bytes, 3 * static_cast<size_t>(io.valid));
    }
  }
}

#undef RAVLO_TAP

}  // namespace

StripFunction StripAvx512() {
  static const bool ok = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512vl");
  return ok ? StripAvx512Impl : nullptr;
}

}  // namespace ravlo::detail

#else

namespace ravlo::detail {
StripFunction StripAvx512() { return nullptr; }
}  // namespace ravlo::detail

#endif
