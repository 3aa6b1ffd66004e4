// The strip of the resampler with AVX2 and FMA: 16 rows, 8-pixel loads, two 8 x 8 transposes per group
// of 8 entries, 6 vectors of 8 floats per entry. Chosen at run time; results equal the generic strip's.
#include "pixel/ResamplePlan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

#define RAVLO_AVX2 __attribute__((target("avx2,fma")))

namespace ravlo::detail {
namespace {

// 8 pixels of 3 bytes at p as 32-bit lanes blue | green << 8 | red << 16; reads 28 bytes.
RAVLO_AVX2 inline __m256i LoadPixels8(const uint8_t* p) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
  const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm256_shuffle_epi8(v, spread);
}

// In: v[k] lane i = pixel i of row k. Out: v[i] lane k = row k of pixel i.
RAVLO_AVX2 inline void Transpose8(__m256i* v) {
  const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(v[4], v[5]), t5 = _mm256_unpackhi_epi32(v[4], v[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(v[6], v[7]), t7 = _mm256_unpackhi_epi32(v[6], v[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  v[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  v[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  v[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  v[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  v[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  v[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  v[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  v[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

RAVLO_AVX2 inline void StoreChannels(float* entry, __m256i v, int half) {
  const __m256i byte = _mm256_set1_epi32(0xFF);
  _mm256_storeu_ps(entry + half * 8, _mm256_cvtepi32_ps(_mm256_and_si256(v, byte)));
  _mm256_storeu_ps(entry + 16 + half * 8, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), byte)));
  _mm256_storeu_ps(entry + 32 + half * 8, _mm256_cvtepi32_ps(_mm256_srli_epi32(v, 16)));
}

constexpr int kPrefetchBlocks = 21;  // about 1 KB ahead along a bitmap row

// Builds entries e..e+15 of the strip into slot, 8 at a time.
struct BuildEntries16 {
  const AxisPlan& p;
  const StripIO& io;
  RAVLO_AVX2 void Build8(int e, float* slot) const {
    __m256i v[kStripRows];
    const int64_t j0 = p.ext_begin + e;
    // 8 pixels and 4 bytes more: within a bitmap row, or within the intermediate's slack.
    if (j0 >= 0 && j0 + 10 <= p.source) {
      // Sixteen rows are read side by side, more streams than the hardware prefetcher follows well.
      if (e % kBlock == 0)
        for (int r = 0; r < kStripRows; ++r)
          _mm_prefetch(reinterpret_cast<const char*>(PixelAt(io, r, j0 + kPrefetchBlocks * kBlock)), _MM_HINT_T0);
      for (int r = 0; r < kStripRows; ++r) v[r] = LoadPixels8(PixelAt(io, r, j0));
    } else {
      for (int r = 0; r < kStripRows; ++r) {
        alignas(32) uint32_t px[8];
        for (int i = 0; i < 8; ++i) {
          const uint8_t* s = PixelAt(io, r, p.fold[e + i]);
          px[i] = s[0] | (s[1] << 8) | (uint32_t(s[2]) << 16);
        }
        v[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(px));
      }
    }
    Transpose8(v);
    Transpose8(v + 8);
    for (int i = 0; i < 8; ++i, slot += kLanes) {
      StoreChannels(slot, v[i], 0);
      StoreChannels(slot, v[8 + i], 1);
    }
  }
  RAVLO_AVX2 void operator()(int e, uint8_t* bytes) const {
    float* slot = reinterpret_cast<float*>(bytes);
    Build8(e, slot);
    Build8(e + 8, slot + 8 * kLanes);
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

RAVLO_AVX2 inline __m128i InterleaveMask(int block, int c) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleave.m[block][c]));
}

// 16 bytes of the blue, green, red triples of 16 pixels held as planes b, g, r.
RAVLO_AVX2 inline __m128i Interleave(__m128i b, __m128i g, __m128i r, int block) {
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, InterleaveMask(block, 0)),
                                   _mm_shuffle_epi8(g, InterleaveMask(block, 1))),
                      _mm_shuffle_epi8(r, InterleaveMask(block, 2)));
}

// The quotients of 8 sums, clamped to 0..255 (see ResamplePlan.h for why this is exact).
RAVLO_AVX2 inline __m256i Quotient(__m256 sum, __m256 reciprocal) {
  const __m256 q = _mm256_mul_ps(_mm256_max_ps(sum, _mm256_setzero_ps()), reciprocal);
  return _mm256_cvttps_epi32(_mm256_min_ps(q, _mm256_set1_ps(255.0f)));
}

RAVLO_AVX2 void StripAvx2Impl(const AxisPlan& p, const StripIO& io, float* window_floats) {
  EntryWindow window(p, window_floats, kLanes * sizeof(float));
  const BuildEntries16 build{p, io};
  for (int o = 0; o < p.outputs; ++o) {
    const int start = p.start[o], n = p.count[o];
    window.Ensure(o, start + n, build);
    const float* w = p.fweights.data() + p.offset[o];
    const float* entry = reinterpret_cast<const float*>(window.Entry(start));
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0;
    __m256 b0 = a0, b1 = a0, b2 = a0, b3 = a0, b4 = a0, b5 = a0;
    int t = 0;
    for (; t + 2 <= n; t += 2, entry += 2 * kLanes) {
      const __m256 w0 = _mm256_broadcast_ss(w + t), w1 = _mm256_broadcast_ss(w + t + 1);
      a0 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 0), a0);
      a1 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 8), a1);
      a2 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 16), a2);
      a3 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 24), a3);
      a4 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 32), a4);
      a5 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 40), a5);
      b0 = _mm256_fmadd_ps(w1, _mm256_loadu_ps(entry + 48), b0);
      b1 = _mm256_fmadd_ps(w1, _mm256_loadu_ps(entry + 56), b1);
      b2 = _mm256_fmadd_ps(w1, _mm256_loadu_ps(entry + 64), b2);
      b3 = _mm256_fmadd_ps(w1, _mm256_loadu_ps(entry + 72), b3);
      b4 = _mm256_fmadd_ps(w1, _mm256_loadu_ps(entry + 80), b4);
      b5 = _mm256_fmadd_ps(w1, _mm256_loadu_ps(entry + 88), b5);
    }
    if (t < n) {
      const __m256 w0 = _mm256_broadcast_ss(w + t);
      a0 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 0), a0);
      a1 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 8), a1);
      a2 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 16), a2);
      a3 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 24), a3);
      a4 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 32), a4);
      a5 = _mm256_fmadd_ps(w0, _mm256_loadu_ps(entry + 40), a5);
    }
    // Exact integer sums: the order of these additions does not matter.
    a0 = _mm256_add_ps(a0, b0);
    a1 = _mm256_add_ps(a1, b1);
    a2 = _mm256_add_ps(a2, b2);
    a3 = _mm256_add_ps(a3, b3);
    a4 = _mm256_add_ps(a4, b4);
    a5 = _mm256_add_ps(a5, b5);

    uint8_t* out = io.dst + o * io.dst_stride;
    alignas(16) uint8_t bytes[kLanes];
    if (p.zero_sum[o]) {
      alignas(32) float sums[kLanes];
      _mm256_store_ps(sums + 0, a0);
      _mm256_store_ps(sums + 8, a1);
      _mm256_store_ps(sums + 16, a2);
      _mm256_store_ps(sums + 24, a3);
      _mm256_store_ps(sums + 32, a4);
      _mm256_store_ps(sums + 40, a5);
      for (int r = 0; r < kStripRows; ++r)
        for (int c = 0; c < 3; ++c) bytes[3 * r + c] = DivideClampFloat(sums[c * kStripRows + r], 0, true);
    } else {
      const __m256 rcp = _mm256_set1_ps(p.reciprocal[o]);
      const __m256i bw = _mm256_permute4x64_epi64(_mm256_packus_epi32(Quotient(a0, rcp), Quotient(a1, rcp)), 0xD8);
      const __m256i gw = _mm256_permute4x64_epi64(_mm256_packus_epi32(Quotient(a2, rcp), Quotient(a3, rcp)), 0xD8);
      const __m256i rw = _mm256_permute4x64_epi64(_mm256_packus_epi32(Quotient(a4, rcp), Quotient(a5, rcp)), 0xD8);
      const __m256i bg = _mm256_permute4x64_epi64(_mm256_packus_epi16(bw, gw), 0xD8);
      const __m256i rr = _mm256_permute4x64_epi64(_mm256_packus_epi16(rw, rw), 0xD8);
      const __m128i b = _mm256_castsi256_si128(bg), g = _mm256_extracti128_si256(bg, 1);
      const __m128i r = _mm256_castsi256_si128(rr);
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes), Interleave(b, g, r, 0));
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 16), Interleave(b, g, r, 1));
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 32), Interleave(b, g, r, 2));
    }
    std::memcpy(out, bytes, 3 * static_cast<size_t>(io.valid));
  }
}

}  // namespace

StripFunction StripAvx2() {
  static const bool ok = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return ok ? StripAvx2Impl : nullptr;
}

}  // namespace ravlo::detail

#else

namespace ravlo::detail {
StripFunction StripAvx2() { return nullptr; }
}  // namespace ravlo::detail

#endif
