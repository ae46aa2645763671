// The demo animations that `make run` plays, made with the project's FLIC
// writer: what each frame is meant to show, and the file that shows it.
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

#include "flicwriter.h"

namespace demo {

struct Animation {
  flicw::File file;
  // What the surface shows after each of the frame_count + 1 reads: the
  // picture and the palette as the player's colour table holds it.
  std::vector<flicw::Picture> pictures;
  std::vector<flicw::Palette> palettes;
};

Animation MakeFlc();
Animation MakeFli();

}  // namespace demo
