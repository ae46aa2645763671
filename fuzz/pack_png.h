// SPDX-License-Identifier: MIT
// Small PNG files for the pack harness and its seeds, written with libpng.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PngSpec {
  uint32_t width = 0, height = 0;
  int colourType = 3;  // a libpng colour type: 3 indexed, 2 RGB, 6 RGBA, 0 grey, 4 grey and alpha
  int depth = 8;       // bits per sample
  bool interlace = false;
  std::vector<uint8_t> samples;       // rows packed as the colour type and depth lay them out
  std::vector<std::array<uint8_t, 3>> palette;  // indexed only
};

// The size of the fixed frames the harness puts beside a fuzzed flic.json.
inline constexpr uint32_t kFixedWidth = 8, kFixedHeight = 4;

// Writes the picture to PATH; false when it could not.
bool WritePngFile(const std::string &path, const PngSpec &spec);
