// SPDX-License-Identifier: MIT
// Running the real WinMain headless and looking at what it shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/kavrel.h"
#include "host/backends/headless/headless.h"

namespace probe {

using host::headless::Live;
using host::headless::Run;
using host::headless::Script;

// This test program's own file, stamped like kavrel.
std::string Self();
// The sample NAME beside the project. Without the samples, a.fli and
// 2422.flc are stand-ins made here (see probe.cpp); the rest stay missing.
std::string Sample(const std::string &name);

// WinMain with argv[0] = Self() and the given command-line words.
Run Play(const std::vector<std::string> &args, const Script &script,
         const host::headless::Options &options = {});

// What the surface holds and whether the client area shows it.
struct Shown {
  uint32_t indexCrc = 0;    // CRC-32 of the visible indices, top row first
  uint32_t paletteCrc = 0;  // CRC-32 of the colour table as 256 x (r, g, b)
  long wrongPixels = 0;     // client pixels inside the picture that differ
};
Shown Inspect(const host::headless::WindowView &view);

// The colour of palette entry i of the surface, 0xRRGGBB.
uint32_t SurfaceColour(int i);
// Client size carried by a WM_SIZE message.
struct Size {
  int w, h;
  bool operator==(const Size &) const = default;
};
std::vector<Size> SizeMessages(const Run &r);

// The empty window's client pixels, width x height: the line of help
// centred on the window colour, in the headless backend's stand-in font.
std::vector<uint32_t> EmptyWindow(int width, int height);

// The run showed exactly one message box: text under "Error", with the stop
// icon and OK (MB_ICONHAND).
void ExpectOneError(const Run &r, const std::string &text);

struct SumLine {
  int n;
  uint32_t indexCrc, paletteCrc;
};
std::vector<SumLine> ReadSums(const std::string &path);

}  // namespace probe
