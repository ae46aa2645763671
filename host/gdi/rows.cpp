// SPDX-License-Identifier: MIT
// The row loops of StretchDIBits: a portable one, and AVX2 and AVX-512 VBMI
// ones chosen at run time where the processor has them.
#include "rows.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace host::detail;

namespace {

// Eight pixels a step: all eight colours are looked up before any is
// stored, so the stores force no reloads of the table.
void TranslatePortable(const uint8_t *s, uint32_t *d, int n, const ColourTable &table) {
  const uint32_t *lut = table.rgb;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint32_t c0 = lut[s[i]], c1 = lut[s[i + 1]], c2 = lut[s[i + 2]], c3 = lut[s[i + 3]];
    uint32_t c4 = lut[s[i + 4]], c5 = lut[s[i + 5]], c6 = lut[s[i + 6]], c7 = lut[s[i + 7]];
    d[i] = c0, d[i + 1] = c1, d[i + 2] = c2, d[i + 3] = c3;
    d[i + 4] = c4, d[i + 5] = c5, d[i + 6] = c6, d[i + 7] = c7;
  }
  for (; i < n; ++i) d[i] = lut[s[i]];
}

void TwicePortable(const uint32_t *s, uint32_t *d, int n) {
  for (int i = 0; i < n; ++i) {
    uint64_t pair = s[i] | uint64_t(s[i]) << 32;
    std::memcpy(d + 2 * i, &pair, 8);
  }
}

#if defined(__x86_64__)
// Eight values in one load, taken apart with BEXTR; each colour goes from
// the table straight into a vector lane (PINSRD), eight pixels per store.
// About half the instructions of the portable loop.
__attribute__((target("avx2,bmi"))) void TranslateAvx2(const uint8_t *s, uint32_t *d, int n,
                                                       const ColourTable &table) {
  const uint32_t *lut = table.rgb;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, s + i, 8);
    __m128i lo = _mm_cvtsi32_si128(int(lut[v & 0xFF]));
    lo = _mm_insert_epi32(lo, int(lut[_bextr_u64(v, 8, 8)]), 1);
    lo = _mm_insert_epi32(lo, int(lut[_bextr_u64(v, 16, 8)]), 2);
    lo = _mm_insert_epi32(lo, int(lut[_bextr_u64(v, 24, 8)]), 3);
    __m128i hi = _mm_cvtsi32_si128(int(lut[_bextr_u64(v, 32, 8)]));
    hi = _mm_insert_epi32(hi, int(lut[_bextr_u64(v, 40, 8)]), 1);
    hi = _mm_insert_epi32(hi, int(lut[_bextr_u64(v, 48, 8)]), 2);
    hi = _mm_insert_epi32(hi, int(lut[v >> 56]), 3);
    __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), both);
  }
  for (; i < n; ++i) d[i] = lut[s[i]];
}

// 64 values a step, looked up a byte of colour at a time: each byte table
// lies in four registers, of which VPERMI2B reads two (values below 128, or
// from 128) per instruction. The four bytes of each colour are then woven
// together; the values are put in an order first in which the in-lane
// unpacking brings the colours out in their own order. The last values go
// through masked loads and stores, which touch no memory outside the row.
#define KAVREL_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
struct VbmiTables {
  __m512i t[4][4];  // byte k of colours 64 j .. 64 j + 63
  __m512i order;
};

KAVREL_VBMI inline void VbmiColours(const VbmiTables &tt, __m512i values, __m512i out[4]) {
  // The masked form with every lane on: the plain one trips GCC 12's
  // uninitialised-value warning inside its header.
  __m512i v = _mm512_maskz_permutexvar_epi8(~__mmask64(0), tt.order, values);
  __mmask64 high = _mm512_movepi8_mask(v);
  __m512i c[4];
  for (int k = 0; k < 4; ++k)
    c[k] = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(tt.t[k][0], v, tt.t[k][1]),
                                  _mm512_permutex2var_epi8(tt.t[k][2], v, tt.t[k][3]));
  __m512i lo01 = _mm512_unpacklo_epi8(c[0], c[1]), hi01 = _mm512_unpackhi_epi8(c[0], c[1]);
  __m512i lo23 = _mm512_unpacklo_epi8(c[2], c[3]), hi23 = _mm512_unpackhi_epi8(c[2], c[3]);
  out[0] = _mm512_unpacklo_epi16(lo01, lo23);
  out[1] = _mm512_unpackhi_epi16(lo01, lo23);
  out[2] = _mm512_unpacklo_epi16(hi01, hi23);
  out[3] = _mm512_unpackhi_epi16(hi01, hi23);
}

KAVREL_VBMI void TranslateVbmi(const uint8_t *s, uint32_t *d, int n, const ColourTable &table) {
  // Position 16 lane + 4 j + m takes value 16 j + 4 lane + m.
  alignas(64) static const uint8_t kOrder[64] = {
      0, 1, 2, 3, 16, 17, 18, 19, 32, 33, 34, 35, 48, 49, 50, 51,
      4, 5, 6, 7, 20, 21, 22, 23, 36, 37, 38, 39, 52, 53, 54, 55,
      8, 9, 10, 11, 24, 25, 26, 27, 40, 41, 42, 43, 56, 57, 58, 59,
      12, 13, 14, 15, 28, 29, 30, 31, 44, 45, 46, 47, 60, 61, 62, 63};
  VbmiTables tt;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) tt.t[k][j] = _mm512_load_si512(table.bytes[k] + 64 * j);
  tt.order = _mm512_load_si512(kOrder);
  int i = 0;
  __m512i out[4];
  for (; i + 64 <= n; i += 64) {
    VbmiColours(tt, _mm512_loadu_si512(s + i), out);
    for (int j = 0; j < 4; ++j) _mm512_storeu_si512(d + i + 16 * j, out[j]);
  }
  if (i < n) {
    const uint64_t mask = ~uint64_t(0) >> (64 - (n - i));
    VbmiColours(tt, _mm512_maskz_loadu_epi8(mask, s + i), out);
    for (int j = 0; j < 4; ++j)
      _mm512_mask_storeu_epi32(d + i + 16 * j, __mmask16(mask >> (16 * j)), out[j]);
  }
}

// Eight pixels in, each unpacked next to itself: sixteen out.
__attribute__((target("avx2"))) void TwiceAvx2(const uint32_t *s, uint32_t *d, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
    __m256i lo = _mm256_unpacklo_epi32(v, v), hi = _mm256_unpackhi_epi32(v, v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 2 * i),
                        _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 2 * i + 8),
                        _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  for (; i < n; ++i) d[2 * i] = d[2 * i + 1] = s[i];
}
#endif

}  // namespace

const std::vector<RowKernels> &host::detail::AllRowKernels() {
  static const std::vector<RowKernels> all = [] {
    std::vector<RowKernels> v;
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    if (avx2 && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"))
      v.push_back({TranslateVbmi, TwiceAvx2});
    if (avx2) v.push_back({TranslateAvx2, TwiceAvx2});
#endif
    v.push_back({TranslatePortable, TwicePortable});
    return v;
  }();
  return all;
}
