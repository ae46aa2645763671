// What a frame surface shows: its visible indices, its colour table, and both
// as CRC-32 sums or an indexed-colour PNG.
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
// Row y (0 at the top) as the surface stores it: SurfaceColumns(p) bytes.
const uint8_t *SurfaceRowBytes(const Playback &p, uint16_t y);

// CRC-32 (zlib's) of the visible picture, top row first, `width` bytes a row.
uint32_t IndicesCrc(const Playback &p);
uint32_t PaletteCrc(const Playback &p);

// Writes the visible picture with the colour table as an 8-bit indexed PNG
// to f, which stays open. Returns an empty string, or what went wrong.
std::string WritePng(const Playback &p, std::FILE *f);
