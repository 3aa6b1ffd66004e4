// The strip of the resampler with AVX2: 16 rows, 8-pixel loads, two 8 x 8 transposes per group of 8
// entries, entries kept as 16-bit samples in pairs as the AVX-512 strip keeps them (6 vectors per two
// entries) and summed with 16-bit multiply-adds (`vpmaddwd`, 8 pairs per instruction) into 32-bit lanes.
// The plan's pair bounds keep every product and partial sum the integer the other paths compute. Chosen at
// run time.
#include "pixel/ResamplePlan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

#define RAVLO_AVX2 __attribute__((target("avx2")))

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

// Channel c of two entries a and b (32-bit lanes blue | green << 8 | red << 16, one lane per row) as 16-bit
// pairs: lane r holds row r's sample of a in its low half and of b in its high half; half 0 or 1 of the rows.
RAVLO_AVX2 inline void StorePair(uint8_t* pair, __m256i a, __m256i b, int half) {
  const __m256i blue_green = _mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(pair + 32 * half),
                      _mm256_and_si256(blue_green, _mm256_set1_epi16(0xFF)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(pair + 64 + 32 * half), _mm256_srli_epi16(blue_green, 8));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(pair + 128 + 32 * half),
                      _mm256_blend_epi16(_mm256_srli_epi32(a, 16), b, 0xAA));
}

constexpr int kPrefetchBlocks = 21;  // about 1 KB ahead along a bitmap row
constexpr int kPairBytes = 2 * kLanes * sizeof(int16_t);

// Builds entries e..e+15 of the strip into slot as 8 pairs of 192 bytes: for each channel 64 bytes whose
// 32-bit lane r holds row r's sample of the pair's first entry in its low half and of its second in its high.
struct BuildEntries16 {
  const AxisPlan& p;
  const StripIO& io;
  // Rows 8 * half .. 8 * half + 7 of entries e..e+7: one 8 x 8 transpose at a time, so that the vectors
  // stay in registers.
  RAVLO_AVX2 void Build8(int e, uint8_t* slot, int half) const {
    __m256i v[8];
    const int64_t j0 = p.ext_begin + e;
    const int r0 = 8 * half;
    // 8 pixels and 4 bytes more: within a bitmap row, or within the intermediate's slack.
    if (j0 >= 0 && j0 + 10 <= p.source) {
      // Sixteen rows are read side by side, more streams than the hardware prefetcher follows well.
      if (e % kBlock == 0)
        for (int r = r0; r < r0 + 8; ++r)
          _mm_prefetch(reinterpret_cast<const char*>(PixelAt(io, r, j0 + kPrefetchBlocks * kBlock)), _MM_HINT_T0);
      for (int r = 0; r < 8; ++r) v[r] = LoadPixels8(PixelAt(io, r0 + r, j0));
    } else {
      for (int r = 0; r < 8; ++r) {
        alignas(32) uint32_t px[8];
        for (int i = 0; i < 8; ++i) {
          const uint8_t* s = PixelAt(io, r0 + r, p.fold[e + i]);
          px[i] = s[0] | (s[1] << 8) | (uint32_t(s[2]) << 16);
        }
        v[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(px));
      }
    }
    Transpose8(v);
    for (int i = 0; i < 8; i += 2, slot += kPairBytes) StorePair(slot, v[i], v[i + 1], half);
  }
  RAVLO_AVX2 void operator()(int e, uint8_t* slot) const {
    for (int half = 0; half < 2; ++half) {
      Build8(e, slot, half);
      Build8(e + 8, slot + 4 * kPairBytes, half);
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

RAVLO_AVX2 inline __m128i InterleaveMask(int block, int c) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleave.m[block][c]));
}

// 16 bytes of the blue, green, red triples of 16 pixels held as planes b, g, r.
RAVLO_AVX2 inline __m128i Interleave(__m128i b, __m128i g, __m128i r, int block) {
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, InterleaveMask(block, 0)),
                                   _mm_shuffle_epi8(g, InterleaveMask(block, 1))),
                      _mm_shuffle_epi8(r, InterleaveMask(block, 2)));
}

// The truncated quotients of 8 sums, not yet clamped (see ResamplePlan.h for why this is exact; the sums
// are below 2^24 in magnitude, so they and the quotients convert exactly, and a negative sum gives a
// quotient of 0 or below).
RAVLO_AVX2 inline __m256i Quotient(__m256i sum, __m256 reciprocal) {
  return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), reciprocal));
}

// The 48 bytes of 16 pixels from the sums of their blue, green and red samples (rows 0-7, then 8-15). The
// two saturating packs clamp the quotients to 0..255.
RAVLO_AVX2 inline void StoreQuotients(uint8_t* out, const __m256i* sum, __m256 rcp) {
  const __m256i bw = _mm256_permute4x64_epi64(_mm256_packs_epi32(Quotient(sum[0], rcp), Quotient(sum[1], rcp)), 0xD8);
  const __m256i gw = _mm256_permute4x64_epi64(_mm256_packs_epi32(Quotient(sum[2], rcp), Quotient(sum[3], rcp)), 0xD8);
  const __m256i rw = _mm256_permute4x64_epi64(_mm256_packs_epi32(Quotient(sum[4], rcp), Quotient(sum[5], rcp)), 0xD8);
  const __m256i bg = _mm256_permute4x64_epi64(_mm256_packus_epi16(bw, gw), 0xD8);
  const __m256i rr = _mm256_permute4x64_epi64(_mm256_packus_epi16(rw, rw), 0xD8);
  const __m128i b = _mm256_castsi256_si128(bg), g = _mm256_extracti128_si256(bg, 1);
  const __m128i r = _mm256_castsi256_si128(rr);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Interleave(b, g, r, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), Interleave(b, g, r, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), Interleave(b, g, r, 2));
}

RAVLO_AVX2 inline __m256i MultiplyPair(const uint8_t* pair, int k, __m256i weights) {
  return _mm256_madd_epi16(weights, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pair + 32 * k)));
}

RAVLO_AVX2 void StripAvx2Impl(const AxisPlan& p, const StripIO& io, float* window_floats) {
  EntryWindow window(p, window_floats, kLanes * sizeof(int16_t));
  const BuildEntries16 build{p, io};
  for (int o = 0; o < p.outputs; ++o) {
    window.Ensure(o, p.start[o] + p.count[o], build);
    const int32_t* w = p.pair_weights.data() + p.pair_offset[o];
    const int n = p.pair_count[o];
    const uint8_t* pair = window.Entry(p.pair_start[o]);
    // Blue, green, red of rows 0-7 and 8-15; the 32-bit sums are exact integers in any order.
    __m256i a[6];
    for (__m256i& v : a) v = _mm256_setzero_si256();
    for (int u = 0; u < n; ++u, pair += kPairBytes) {
      const __m256i wp = _mm256_set1_epi32(w[u]);
      for (int k = 0; k < 6; ++k) a[k] = _mm256_add_epi32(a[k], MultiplyPair(pair, k, wp));
    }

    // A strip of 16 rows writes its 48 bytes in place; a shorter one (the image's last) through a copy.
    uint8_t* const out = io.dst + o * io.dst_stride;
    alignas(16) uint8_t bytes[kLanes];
    uint8_t* const to = io.valid == kStripRows ? out : bytes;
    if (p.zero_sum[o]) {
      alignas(32) int32_t sums[kLanes];
      for (int k = 0; k < 6; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(sums + 8 * k), a[k]);
      for (int r = 0; r < kStripRows; ++r)
        for (int c = 0; c < 3; ++c)
          to[3 * r + c] = DivideClampFloat(static_cast<float>(sums[c * kStripRows + r]), 0, true);
    } else {
      StoreQuotients(to, a, _mm256_set1_ps(p.reciprocal[o]));
    }
    if (to == bytes) std::memcpy(out, bytes, 3 * static_cast<size_t>(io.valid));
  }
}

}  // namespace

StripFunction StripAvx2() {
  static const bool ok = __builtin_cpu_supports("avx2");
  return ok ? StripAvx2Impl : nullptr;
}

}  // namespace ravlo::detail

#else

namespace ravlo::detail {
StripFunction StripAvx2() { return nullptr; }
}  // namespace ravlo::detail

#endif
