// SPDX-License-Identifier: MIT
// RGB pictures as the pixels of a hi-colour file: each 8-bit channel keeps
// its high bits (5, or 6 for 16-bit green), so that a channel widened by
// repeating its high bits, as unpack writes them, comes back exactly.
#pragma once
#include <cstddef>
#include <cstdint>

// n RGB triples to n pixels of `depth` (15, 16 or 24) at `out`, little-endian
// (24: blue, green, red). False when a channel lost a bit that its widened
// value would not give back.
bool NarrowRgb(const uint8_t *rgb, size_t n, int depth, uint8_t *out);

