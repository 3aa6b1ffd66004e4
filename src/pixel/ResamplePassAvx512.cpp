// The strip of the resampler with AVX-512 (F, BW, VL, VBMI and VNNI, as from Ice Lake and Zen 4 on):
// 16-pixel loads, one 16 x 16 transpose per group of 16 entries, entries kept as 16-bit samples in pairs
// (3 vectors per two entries) and summed with 16-bit multiply-adds into 32-bit lanes, one byte permute per
// output. Samples are at most 255 and weights at most 256 in magnitude, so 16 bits hold both and the
// 32-bit sums are the same integers as on every other path. Chosen at run time.
#include "pixel/ResamplePlan.h"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 reports the deliberately undefined pass-through vectors inside its own AVX-512 intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <cstring>

#define RAVLO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni")))

namespace ravlo::detail {
namespace {

// 16 pixels of 3 bytes at p as 32-bit lanes blue | green << 8 | red << 16; reads exactly 48 bytes.
RAVLO_AVX512 inline __m512i LoadPixels16(const uint8_t* p) {
  const __m512i bytes = _mm512_maskz_loadu_epi8(0x0000FFFFFFFFFFFFull, p);
  const __m512i spread = _mm512_set_epi8(  //
      0, 47, 46, 45, 0, 44, 43, 42, 0, 41, 40, 39, 0, 38, 37, 36, 0, 35, 34, 33, 0, 32, 31, 30, 0, 29, 28, 27,
      0, 26, 25, 24, 0, 23, 22, 21, 0, 20, 19, 18, 0, 17, 16, 15, 0, 14, 13, 12, 0, 11, 10, 9, 0, 8, 7, 6, 0, 5,
      4, 3, 0, 2, 1, 0);
  return _mm512_maskz_permutexvar_epi8(0x7777777777777777ull, spread, bytes);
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

// Byte permutes that take channel c of two entries (32-bit lanes blue | green << 8 | red << 16) into
// 16-bit pairs: byte 4r of the result from byte 4r + c of the first, byte 4r + 2 from byte 4r + c of the
// second (index + 64); the odd bytes are zeroed by the mask.
struct PairIndex {
  alignas(64) uint8_t index[3][64];
  constexpr PairIndex() : index{} {
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 16; ++r) {
        index[c][4 * r] = static_cast<uint8_t>(4 * r + c);
        index[c][4 * r + 2] = static_cast<uint8_t>(64 + 4 * r + c);
      }
  }
};
constexpr PairIndex kPairIndex;

// Builds entries e..e+15 of the strip into slot as 8 pairs of 192 bytes: for each channel a vector whose
// 32-bit lane r holds row r's sample of the pair's first entry in its low half and of its second entry in
// its high half.
struct BuildEntries16 {
  const AxisPlan& p;
  const StripIO& io;
  RAVLO_AVX512 void operator()(int e, uint8_t* slot) const {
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
    const __m512i blue = _mm512_load_si512(kPairIndex.index[0]);
    const __m512i green = _mm512_load_si512(kPairIndex.index[1]);
    const __m512i red = _mm512_load_si512(kPairIndex.index[2]);
    constexpr uint64_t kLowBytes = 0x5555555555555555ull;  // byte 0 of each 16-bit half
    for (int i = 0; i < 16; i += 2, slot += 3 * 64) {
      _mm512_storeu_si512(slot, _mm512_maskz_permutex2var_epi8(kLowBytes, v[i], blue, v[i + 1]));
      _mm512_storeu_si512(slot + 64, _mm512_maskz_permutex2var_epi8(kLowBytes, v[i], green, v[i + 1]));
      _mm512_storeu_si512(slot + 128, _mm512_maskz_permutex2var_epi8(kLowBytes, v[i], red, v[i + 1]));
    }
  }
};

// Output byte k (pixel k / 3, channel k % 3) from the quotient vectors: blue from byte 0 of the first
// one's lanes, green and red from bytes 0 and 1 of the second one's, where red was shifted in.
struct InterleaveIndex {
  alignas(64) uint8_t index[64];
  constexpr InterleaveIndex() : index{} {
    for (int k = 0; k < 48; ++k) index[k] = static_cast<uint8_t>((k % 3 ? 64 + (k % 3 - 1) : 0) + 4 * (k / 3));
  }
};
constexpr InterleaveIndex kInterleave;

// The quotients of 16 sums, 0..255 in 32-bit lanes (see ResamplePlan.h for why this is exact; the sums
// are below 2^24 in magnitude, so they convert to floats exactly).
RAVLO_AVX512 inline __m512i Quotient(__m512i sum, __m512 reciprocal) {
  const __m512 q = _mm512_mul_ps(_mm512_max_ps(_mm512_cvtepi32_ps(sum), _mm512_setzero_ps()), reciprocal);
  return _mm512_cvttps_epi32(_mm512_min_ps(q, _mm512_set1_ps(255.0f)));
}

#define RAVLO_PAIR(acc, k)                                                                        \
  {                                                                                              \
    const __m512i wp = _mm512_set1_epi32(w[u + k]);                                              \
    acc##0 = _mm512_dpwssd_epi32(acc##0, wp, _mm512_loadu_si512(pair + 192 * k));                \
    acc##1 = _mm512_dpwssd_epi32(acc##1, wp, _mm512_loadu_si512(pair + 192 * k + 64));           \
    acc##2 = _mm512_dpwssd_epi32(acc##2, wp, _mm512_loadu_si512(pair + 192 * k + 128));          \
  }

RAVLO_AVX512 void StripAvx512Impl(const AxisPlan& p, const StripIO& io, float* window_floats) {
  EntryWindow window(p, window_floats, kLanes * sizeof(int16_t));
  const BuildEntries16 build{p, io};
  for (int o = 0; o < p.outputs; ++o) {
    window.Ensure(o, p.start[o] + p.count[o], build);
    const int32_t* w = p.pair_weights.data() + p.pair_offset[o];
    const int n = p.pair_count[o];
    const uint8_t* pair = window.Entry(p.pair_start[o]);
    __m512i a0 = _mm512_setzero_si512(), a1 = a0, a2 = a0, b0 = a0, b1 = a0, b2 = a0;
    __m512i c0 = a0, c1 = a0, c2 = a0, d0 = a0, d1 = a0, d2 = a0;
    int u = 0;
    for (; u + 4 <= n; u += 4, pair += 4 * 192) {
      RAVLO_PAIR(a, 0)
      RAVLO_PAIR(b, 1)
      RAVLO_PAIR(c, 2)
      RAVLO_PAIR(d, 3)
    }
    for (; u < n; ++u, pair += 192) RAVLO_PAIR(a, 0)
    a0 = _mm512_add_epi32(_mm512_add_epi32(a0, b0), _mm512_add_epi32(c0, d0));
    a1 = _mm512_add_epi32(_mm512_add_epi32(a1, b1), _mm512_add_epi32(c1, d1));
    a2 = _mm512_add_epi32(_mm512_add_epi32(a2, b2), _mm512_add_epi32(c2, d2));

    uint8_t* out = io.dst + o * io.dst_stride;
    if (p.zero_sum[o]) {
      alignas(64) int32_t sums[kLanes];
      _mm512_store_si512(sums, a0);
      _mm512_store_si512(sums + 16, a1);
      _mm512_store_si512(sums + 32, a2);
      uint8_t bytes[kLanes];
      for (int r = 0; r < kStripRows; ++r)
        for (int c = 0; c < 3; ++c)
          bytes[3 * r + c] = DivideClampFloat(static_cast<float>(sums[c * kStripRows + r]), 0, true);
      std::memcpy(out, bytes, 3 * static_cast<size_t>(io.valid));
      continue;
    }
    const __m512 rcp = _mm512_set1_ps(p.reciprocal[o]);
    const __m512i green_red = _mm512_or_si512(Quotient(a1, rcp), _mm512_slli_epi32(Quotient(a2, rcp), 8));
    const __m512i bytes_out = _mm512_permutex2var_epi8(Quotient(a0, rcp), _mm512_load_si512(kInterleave.index),
                                                       green_red);
    _mm512_mask_storeu_epi8(out, (uint64_t(1) << (3 * io.valid)) - 1, bytes_out);
  }
}

#undef RAVLO_PAIR

}  // namespace

StripFunction StripAvx512() {
  static const bool ok = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                         __builtin_cpu_supports("avx512vnni");
  return ok ? StripAvx512Impl : nullptr;
}

}  // namespace ravlo::detail

#else

namespace ravlo::detail {
StripFunction StripAvx512() { return nullptr; }
}  // namespace ravlo::detail

#endif
