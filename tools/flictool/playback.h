// Plays an animation the way the player's ReadDIB does: one zero-filled frame
// surface laid out as a packed 8-bit DIB, a frame counter, and a return to the
// second frame once the counter has passed the file's frame_count.
#pragma once
#include <cstdint>

#include "flic/fli.h"

struct Playback {
  Fli_fptr file = nullptr;
  HGLOBAL surface = 0;
  BYTE *block = nullptr;  // the surface block, locked while open
  int16_t frame = 0;      // frames read since the open or the last return
  uint16_t width = 0;     // the file header's width and height
  uint16_t height = 0;
  uint16_t stride = 0;    // eight(width): biWidth
};

enum class OpenResult { ok, not_animation, no_surface };

// Opens NAME with Fli_open and builds the surface. On failure nothing stays held.
OpenResult PlaybackOpen(Playback &p, const char *name);

// One ReadDIB call; returns the frame reader's result (1: palette changed).
// A read error ends the process with status 1 and the error report.
int16_t PlaybackStep(Playback &p);

void PlaybackClose(Playback &p);

// Offset of the first pixel row in the block: 40-byte header, 256 RGBQUADs.
constexpr uint32_t kPixelOffset = 40 + 1024;

// Checks that NAME can be opened and read and holds an FLI or FLC header, so
// that the decoder never has to end the process on it. Returns nullptr when
// it can, else a short description of the problem.
const char *CheckAnimationFile(const char *name);
