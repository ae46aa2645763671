// SPDX-License-Identifier: MIT
// The demo animations that `make run` plays, written through the project's
// FLIC writer (flic/write): what each frame is meant to show, and the file
// that shows it.
//
//   demo.flc  321 x 201: a striped ball bouncing over a colour-cycling plasma,
//             then over rings; BYTE_RUN, DELTA_FLC (line skips, the last-pixel
//             word of the odd column), a FLI_COPY frame, COLOR_256 changes and
//             a ring frame.
//   demo.fli  320 x 200: a moon rising over hills from dusk to night, a
//             black-out and a shooting star; COLOR_64, BYTE_RUN, DELTA_FLI,
//             BLACK and a ring frame.
#pragma once
#include <vector>

#include "flic/write/encode.h"

namespace demo {

struct Animation {
  Bytes file;  // empty when an encoder refused a frame
  uint16_t width = 0, height = 0;
  uint16_t frames = 0;  // the header's frame count: the frames before the ring frame
  // What the surface shows after each of the frames + 1 reads: the picture
  // and the palette as the player's colour table holds it.
  std::vector<IndexedFrame> shown;
};

Animation MakeFlc();
Animation MakeFli();

}  // namespace demo
