// SPDX-License-Identifier: MIT
// What a frame surface shows: its visible indices, its colour table, and both
// as CRC-32 sums or an indexed-colour PNG; for a hi-colour file its pixels
// as 8-bit RGB, their sum and an RGB PNG.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "flic/play/playback.h"

// The colour table as 256 (red, green, blue) triples.
std::vector<uint8_t> SurfacePalette(const Playback &p);

// Visible row y (0 at the top), `width` bytes; columns the surface lacks read 0.
void SurfaceRow(const Playback &p, uint16_t y, uint8_t *out);
// The picture's columns that the surface has: all of them, but none when
// eight() wraps to 0 for a width near 65535.
size_t SurfaceColumns(const Playback &p);
// Row y (0 at the top) as the surface stores it: SurfaceColumns(p) pixels
// of SurfacePixelBytes(p) bytes each.
const uint8_t *SurfaceRowBytes(const Playback &p, uint16_t y);
// The bytes a surface pixel: 1, or 2 or 3 for a hi-colour file.
size_t SurfacePixelBytes(const Playback &p);

// Visible row y (0 at the top) of a hi-colour surface as `width` (red,
// green, blue) triples of 8 bits; a 5- or 6-bit channel widens by repeating
// its high bits. Columns the surface lacks read 0.
void SurfaceRgbRow(const Playback &p, uint16_t y, uint8_t *out);

// CRC-32 (zlib's) of the visible picture, top row first: `width` bytes a
// row, or for a hi-colour file its SurfaceRgbRow rows. A hi-colour file has
// no palette: its sum is 0.
uint32_t IndicesCrc(const Playback &p);
uint32_t PaletteCrc(const Playback &p);

// Writes the visible picture to f, which stays open: with the colour table as
// an 8-bit indexed PNG, or for a hi-colour file as an 8-bit RGB PNG. Returns
// an empty string, or what went wrong.
std::string WritePng(const Playback &p, std::FILE *f);
