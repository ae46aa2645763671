// SPDX-License-Identifier: MIT
// The row loops of StretchDIBits for true-colour DIBs: portable ones, and
// AVX2 and AVX-512 VBMI ones chosen at run time where the processor has them. No table: each
// colour is a few shifts and masks of its pixel, eight pixels a step.
#include <cstring>

#include "rows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace host::detail;

namespace {

template <HiColourLayout layout>
void TranslatePortable(const uint8_t *s, uint32_t *d, int n) {
  constexpr int bytes = layout == kBgr24 ? 3 : 2;
  for (int i = 0; i < n; ++i) d[i] = HiColour(layout, s + bytes * i);
}

#if defined(__x86_64__)
#define KAVREL_AVX2 __attribute__((target("avx2")))

// The bits of v under mask, shifted left.
KAVREL_AVX2 inline __m256i Field(__m256i v, int mask, int shift) {
  return _mm256_slli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(mask)), shift);
}

// HiColour over eight 16-bit pixels widened to 32-bit lanes.
template <HiColourLayout layout>
KAVREL_AVX2 inline __m256i Widen16(__m256i v) {
  if (layout == kRgb555) {
    const __m256i c =
        _mm256_or_si256(_mm256_or_si256(Field(v, 0x7C00, 9), Field(v, 0x03E0, 6)), Field(v, 0x001F, 3));
    return _mm256_or_si256(c, _mm256_and_si256(_mm256_srli_epi32(c, 5), _mm256_set1_epi32(0x070707)));
  }
  const __m256i c =
      _mm256_or_si256(_mm256_or_si256(Field(v, 0xF800, 8), Field(v, 0x07E0, 5)), Field(v, 0x001F, 3));
  const __m256i rb = _mm256_and_si256(_mm256_srli_epi32(c, 5), _mm256_set1_epi32(0x070007));
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(c, 6), _mm256_set1_epi32(0x000300));
  return _mm256_or_si256(c, _mm256_or_si256(rb, g));
}

template <HiColourLayout layout>
KAVREL_AVX2 void Translate16Avx2(const uint8_t *s, uint32_t *d, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 2 * i));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), Widen16<layout>(_mm256_cvtepu16_epi32(v)));
  }
  for (; i < n; ++i) d[i] = HiColour(layout, s + 2 * i);
}

// Four pixels (12 bytes) in each half of a register, a zero byte shuffled in
// after each. The second half's load reads 4 bytes past the eight pixels,
// so the loop stops while 4 more bytes are in the row.
KAVREL_AVX2 void Translate24Avx2(const uint8_t *s, uint32_t *d, int n) {
  const __m256i order = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                         0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int i = 0;
  for (; 3 * (i + 8) + 4 <= 3 * n; i += 8) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 3 * i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 3 * i + 12));
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), _mm256_shuffle_epi8(v, order));
  }
  for (; i < n; ++i) d[i] = HiColour(kBgr24, s + 3 * i);
}

// Sixteen pixels a step in 512-bit registers; the last ones through masked
// loads and stores, which touch no memory outside the row.
// Shifts take the masked forms with every lane on: the plain ones trip GCC
// 12's uninitialised-value warning inside its header.
#define KAVREL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

constexpr __mmask16 kAll = 0xFFFF;

KAVREL_AVX512 inline __m512i Field512(__m512i v, int mask, int shift) {
  return _mm512_maskz_slli_epi32(kAll, _mm512_and_si512(v, _mm512_set1_epi32(mask)), unsigned(shift));
}

// a | b | c, and a | (b & c), in one instruction each.
KAVREL_AVX512 inline __m512i Or3(__m512i a, __m512i b, __m512i c) {
  return _mm512_ternarylogic_epi32(a, b, c, 0xFE);
}
KAVREL_AVX512 inline __m512i OrAnd(__m512i a, __m512i b, __m512i c) {
  return _mm512_ternarylogic_epi32(a, b, c, 0xF8);
}

template <HiColourLayout layout>
KAVREL_AVX512 inline __m512i Widen16x16(__m512i v) {
  if (layout == kRgb555) {
    const __m512i c = Or3(Field512(v, 0x7C00, 9), Field512(v, 0x03E0, 6), Field512(v, 0x001F, 3));
    return OrAnd(c, _mm512_maskz_srli_epi32(kAll, c, 5), _mm512_set1_epi32(0x070707));
  }
  const __m512i c = Or3(Field512(v, 0xF800, 8), Field512(v, 0x07E0, 5), Field512(v, 0x001F, 3));
  const __m512i rb = OrAnd(c, _mm512_maskz_srli_epi32(kAll, c, 5), _mm512_set1_epi32(0x070007));
  return OrAnd(rb, _mm512_maskz_srli_epi32(kAll, c, 6), _mm512_set1_epi32(0x000300));
}

template <HiColourLayout layout>
KAVREL_AVX512 void Translate16Avx512(const uint8_t *s, uint32_t *d, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 2 * i));
    _mm512_storeu_si512(d + i, Widen16x16<layout>(_mm512_maskz_cvtepu16_epi32(kAll, v)));
  }
  if (i < n) {
    const __mmask16 mask = __mmask16(~0u >> (32 - (n - i)));
    const __m256i v = _mm256_maskz_loadu_epi16(mask, s + 2 * i);
    _mm512_mask_storeu_epi32(d + i, mask, Widen16x16<layout>(_mm512_maskz_cvtepu16_epi32(kAll, v)));
  }
}

// 48 bytes in, each group of three moved into a lane of four whose top byte
// is zeroed.
KAVREL_AVX512 void Translate24Vbmi(const uint8_t *s, uint32_t *d, int n) {
  alignas(64) static const uint8_t kOrder[64] = {
      0,  1,  2,  0, 3,  4,  5,  0, 6,  7,  8,  0, 9,  10, 11, 0, 12, 13, 14, 0, 15, 16,
      17, 0, 18, 19, 20, 0, 21, 22, 23, 0, 24, 25, 26, 0, 27, 28, 29, 0, 30, 31, 32, 0,
      33, 34, 35, 0, 36, 37, 38, 0, 39, 40, 41, 0, 42, 43, 44, 0, 45, 46, 47, 0};
  const __m512i order = _mm512_load_si512(kOrder);
  const __mmask64 colour = 0x7777777777777777;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i v = _mm512_maskz_loadu_epi8(0xFFFFFFFFFFFF, s + 3 * i);
    _mm512_storeu_si512(d + i, _mm512_maskz_permutexvar_epi8(colour, order, v));
  }
  if (i < n) {
    const __m512i v = _mm512_maskz_loadu_epi8(~uint64_t(0) >> (64 - 3 * (n - i)), s + 3 * i);
    _mm512_mask_storeu_epi32(d + i, __mmask16(~0u >> (32 - (n - i))),
                             _mm512_maskz_permutexvar_epi8(colour, order, v));
  }
}
#endif

}  // namespace

const std::vector<HiColourKernels> &host::detail::AllHiColourKernels() {
  static const std::vector<HiColourKernels> all = [] {
    std::vector<HiColourKernels> v;
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512vbmi"))
      v.push_back({{Translate16Avx512<kRgb555>, Translate16Avx512<kRgb565>, Translate24Vbmi}});
    if (__builtin_cpu_supports("avx2"))
      v.push_back({{Translate16Avx2<kRgb555>, Translate16Avx2<kRgb565>, Translate24Avx2}});
#endif
    v.push_back({{TranslatePortable<kRgb555>, TranslatePortable<kRgb565>, TranslatePortable<kBgr24>}});
    return v;
  }();
  return all;
}
