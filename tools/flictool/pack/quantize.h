// SPDX-License-Identifier: MIT
// Reducing a true-colour picture to 256 colours with libimagequant, for
// `pack --quantize`: the only place where the writer loses colours.
#pragma once
#include <cstdint>
#include <string>

#include "flic/write/encode.h"

// `rgb` holds w x h RGB triples. An empty string, or what went wrong.
std::string QuantizeRgb(const uint8_t *rgb, uint32_t w, uint32_t h, IndexedFrame &out);
