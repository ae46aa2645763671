// SPDX-License-Identifier: MIT
// A frame's picture as 8-bit red, green, blue triples, as the window shows
// it: an index through the frame's palette, or a hi-colour pixel whose 5-
// and 6-bit channels widen by repeating their high bits (as flictool's
// frames and sums do).
#pragma once
#include <cstdint>

#include "decoder.h"

namespace kavrel {

// Writes width x height triples, top row first, to out.
void FrameRgb(const FrameData &f, uint16_t width, uint16_t height, uint8_t *out);

}  // namespace kavrel
