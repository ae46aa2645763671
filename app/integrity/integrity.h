// SPDX-License-Identifier: MIT
// The program file's checksum record: a 16-byte marker followed by an 8-byte
// field that holds the CRC-32 of the file's executable segments (computed
// with the field zeroed; see segments.h), stored little-endian and followed
// by its complement, so that an unstamped, all-zero field never passes. The
// stamp tool writes it after linking; start-up recomputes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#define STAMP_MARKER_SIZE 16
#define STAMP_FIELD_SIZE 8
#define STAMP_MARKER \
  'K', 'a', 'v', 'r', 'e', 'l', '-', 'c', 'r', 'c', '-', 'f', 'i', 'e', 'l', 'd'

// CRC-32 (reflected, polynomial 0xEDB88320), eight bytes a step.
typedef uint32_t CRCTABLE[8][256];

inline void MakeCrcTable(CRCTABLE table) {
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[0][i] = c;
  }
  for (int t = 1; t < 8; t++)
    for (int i = 0; i < 256; i++) table[t][i] = (table[t - 1][i] >> 8) ^ table[0][table[t - 1][i] & 0xFF];
}

// One more piece of a CRC-32 under way: start with 0xFFFFFFFF, and
// complement the last result.
inline uint32_t Crc32Update(const CRCTABLE table, uint32_t crc, const uint8_t *p, size_t n) {
  for (; n >= 8; p += 8, n -= 8) {
    uint32_t lo = crc ^ (p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24);
    crc = table[7][lo & 0xFF] ^ table[6][(lo >> 8) & 0xFF] ^ table[5][(lo >> 16) & 0xFF] ^
          table[4][lo >> 24] ^ table[3][p[4]] ^ table[2][p[5]] ^ table[1][p[6]] ^ table[0][p[7]];
  }
  for (; n > 0; p++, n--) crc = table[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

// The field for a file whose code sum, with the field zeroed, is code.
inline void MakeStampField(uint32_t code, uint8_t field[STAMP_FIELD_SIZE]) {
  const uint32_t words[2] = {code, ~code};
  for (int w = 0; w < 2; w++)
    for (int k = 0; k < 4; k++) field[4 * w + k] = (uint8_t)(words[w] >> (8 * k));
}

// Offset of the field after the one occurrence of marker in the file's
// bytes, or -1 when the marker is missing, repeated, or has no room for it.
inline long FindStampField(const uint8_t *file, size_t size, const uint8_t *marker) {
  long found = -1;
  if (size < STAMP_MARKER_SIZE + STAMP_FIELD_SIZE) return -1;
  const uint8_t *end = file + size - STAMP_MARKER_SIZE - STAMP_FIELD_SIZE + 1;
  for (const uint8_t *p = file; (p = (const uint8_t *)std::memchr(p, marker[0], end - p)); p++) {
    if (std::memcmp(p, marker, STAMP_MARKER_SIZE) != 0) continue;
    if (found >= 0) return -1;
    found = (long)(p - file + STAMP_MARKER_SIZE);
  }
  return found;
}
