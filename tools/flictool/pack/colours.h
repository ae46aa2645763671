// SPDX-License-Identifier: MIT
// Pictures in true colour to indexed frames, without losing a colour: each
// frame keeps the indices the frame before gave its colours, so that the
// palette and the picture change only where the colours do.
#pragma once
#include <cstddef>
#include <cstdint>

#include "flic/write/encode.h"

// `rgb` holds n RGB triples. Returns the number of distinct colours; when
// it is 256 or fewer, `out` holds the indexed frame (its palette starting
// from prev's, or black when prev is null).
size_t IndexColours(const uint8_t *rgb, size_t n, const IndexedFrame *prev, IndexedFrame &out);
