// SPDX-License-Identifier: MIT
// The hi-colour picture chunks: DTA_BRUN, DTA_COPY, DTA_LC and BLACK over
// pixels of 2 bytes (depth 15: bits 14-10 red, 9-5 green, 4-0 blue; depth 16:
// 5-6-5) or 3 bytes (depth 24: blue, green, red), little-endian, top row
// first, and the choice of the smallest.
#pragma once
#include <cstddef>
#include <cstdint>

#include "flic/write/encode.h"

// The bytes a pixel of a hi-colour depth takes: 2 for 15 and 16, 3 for 24.
inline int HiColourPixelBytes(int depth) { return depth == 24 ? 3 : 2; }

// Each appends one whole chunk. DTA_BRUN returns false, appending nothing,
// as soon as it would take more than `budget` bytes; DTA_LC when nothing
// changed.
bool DtaBrunChunk(const uint8_t *pic, int w, int h, int bpp, Bytes &out, size_t budget = SIZE_MAX);
bool DtaLcChunk(const uint8_t *prev, const uint8_t *cur, int w, int h, int bpp, Bytes &out);
void DtaCopyChunk(const uint8_t *pic, int w, int h, int bpp, Bytes &out);

// The smallest of DTA_LC (not for `first`), DTA_BRUN, DTA_COPY, BLACK or no
// chunk that turns `prev` into `cur`. A picture of odd width gets no
// DTA_COPY: decoders in wide use disagree on where its lines start.
PictureKind HiColourPictureChunk(const uint8_t *prev, const uint8_t *cur, int w, int h, int bpp, bool first,
                                 Bytes &out);
