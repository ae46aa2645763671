// SPDX-License-Identifier: MIT
// Plays an animation the way the player's ReadDIB does: one zero-filled frame
// surface laid out as a packed DIB of the file's depth
// (flic/decode/frame_surface.h), a frame counter, and a return to the
// second frame once the counter has passed the file's frame_count (after the
// ring frame, frame_count + 1). What the programs beyond the window share:
// flictool, the thumbnailer, the web build, the fuzz harness and the tests.
// playback.cpp holds what every build has (the browser's too); mapped.cpp
// the opening by name with frames from a mapping of the file, the read-error
// line and the file check.
#pragma once
#include <cstddef>
#include <cstdint>

#include "flic/decode/fli.h"
#include "flic/decode/frame_surface.h"

struct Playback {
  Fli_fptr file = nullptr;
  HGLOBAL surface = 0;
  BYTE *block = nullptr;  // the surface block, locked while open
  int32_t frame = 0;      // frames read since the open or the last return; 32-bit
                          // so that a frame_count of 65535 is passed too
  uint16_t width = 0;     // the file header's width and height
  uint16_t height = 0;
  uint16_t stride = 0;    // eight(width): biWidth, the pixels of a surface row
  uint8_t depth = 0;      // the file's pixels: 8, 15, 16 or 24 bits (Fli_file_depth)
  uint32_t rowBytes = 0;  // the bytes of a surface row: stride x bytes a pixel
  // The file mapped into memory, when it could be mapped: frames are then
  // taken from the mapping, each body decoded where it lies, with the same
  // results as the DOS reads give. pos is the DOS file position meanwhile.
  const BYTE *map = nullptr;
  size_t mapSize = 0;
  int64_t pos = 0;
  // For a mapping of ours (not bytes the caller holds): the frame read that
  // turns a lost page into a read error, and the unmapping. Null otherwise.
  int16_t (*readMapped)(Playback &p) = nullptr;
  void (*unmap)(Playback &p) = nullptr;
};

enum class OpenResult { ok, not_animation, no_surface };
enum class FrameReads { mapped, dos };

// Opens NAME with Fli_open and builds the surface. On failure nothing stays held.
// Frames are read from a mapping of the file unless reads is dos or the file
// cannot be mapped (then through DOS reads).
OpenResult PlaybackOpen(Playback &p, const char *name, FrameReads reads = FrameReads::mapped);
// The same for a file whose `size` bytes the caller holds and keeps until
// PlaybackClose; frames are read from them as from a mapping.
OpenResult PlaybackOpenBytes(Playback &p, const BYTE *data, size_t size);
// The two steps of PlaybackOpenBytes, for a caller that looks at the header
// before a surface is built: the file opened (width and height set), then its
// surface. Each gives no_surface or not_animation with nothing held.
OpenResult PlaybackOpenFile(Playback &p, const BYTE *data, size_t size);
OpenResult PlaybackAddSurface(Playback &p);

// One ReadDIB call; returns the frame reader's result (1: palette changed),
// or -1 on a read error, with errno saying why and the frame count as it was.
int16_t PlaybackStep(Playback &p);

// Back to where the open left it: colour table (8 bits) and pixels cleared, the file
// at its first frame; the next step reads frame 1.
void PlaybackFirst(Playback &p);

// The frame of the file that the next step reads (1 to frame_count, or
// frame_count + 1 for the ring frame).
int32_t PlaybackNextFrame(const Playback &p);

// One line on stderr for a step that failed with `err`:
// "flictool: NAME: can't read frame K: REASON".
void PlaybackReadError(const Playback &p, const char *name, int err);

// After a step: false when that frame cannot have written a pixel, so the
// picture is the one before it. Either the frame had no body, or the dirty
// rectangle is still empty: every pixel write first widens it by the row it
// writes, so Ymin > Ymax after the frame means no row was touched. Where the
// empty rectangle is not Ymin > Ymax (a height below 2 or above 32767), this
// says true.
bool PlaybackWrotePixels(const Playback &p);

void PlaybackClose(Playback &p);

// Offset of the first pixel row in the block: 40-byte header, 256 RGBQUADs.
constexpr uint32_t kPixelOffset = FLI_SURFACE_PIXELS_AT;

// Checks that NAME is a regular file that can be opened and read and holds
// an FLI, FLC or hi-colour header of a depth that plays, so that a refusal can say why (Fli_open only gives
// NULL). The check opens without blocking, so a FIFO nobody writes to is refused
// at once. Returns nullptr when it can, else a short description of the problem.
const char *CheckAnimationFile(const char *name);
