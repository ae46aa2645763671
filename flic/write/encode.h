// SPDX-License-Identifier: MIT
// The FLC/FLI writer: each frame as the smallest chunks that make the
// decoder in flic/ show exactly the picture and palette asked for.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "flic/format.h"
#include "flic/write/framing.h"

// One picture: width x height indices, top row first, and 256 RGB triples.
// In a hi-colour file the pixels are the file's own, HiColourPixelBytes each
// (flic/write/encode_hicolour.h), and the colours are not used.
struct IndexedFrame {
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> rgb{};
};

// A chunk the decoder skips, kept as it was: its type, payload and its
// index among the frame's chunks.
struct KeptChunk {
  uint32_t at = 0;
  int16_t type = 0;
  Bytes data;
};

struct FrameExtras {
  uint16_t delay = 0;  // the frame header's delay word (0: the header's speed)
  std::vector<KeptChunk> kept;
};

// Everything a file is made from. `head` holds the 128 header bytes whose
// fields are kept (speed, flags, dates, reserved bytes); type, size, frames,
// width, height, oframe1 and oframe2 are written by the encoder.
struct FlicSource {
  bool flc = true;
  uint16_t type = 0;  // the file type; 0: FLC_TYPE or FLI_TYPE as flc says
  int depth = 8;      // 15, 16 or 24: hi-colour frames, no palette (Fli_file_depth of type and header depth)
  uint16_t width = 0, height = 0;
  std::array<uint8_t, 128> head{};
  Bytes prefix;  // FLC: the bytes between the header and the first frame
  std::vector<IndexedFrame> frames;  // the frames, when they are held here
  std::vector<FrameExtras> extras;  // one per frame, or empty
  int16_t paletteType = 0;          // FLI_COLOR_256 or FLI_COLOR_64; 0: the format's own (FLC 256, FLI 64)
  bool ring = true;                 // write the ring frame
  bool ringOwn = false;             // the ring frame shows ringFrame, not frame 1
  IndexedFrame ringFrame;
};

// The picture chunk kinds, by the decoder's type numbers; kNone: no chunk.
enum class PictureKind : int16_t {
  kNone = 0,
  kDeltaFlc = FLC_DELTA,
  kDeltaFli = FLI_DELTA,
  kBlack = FLI_BLACK,
  kByteRun = FLI_BYTE_RUN,
  kCopy = FLI_COPY,
  kDtaBrun = DTA_BRUN,
  kDtaCopy = DTA_COPY,
  kDtaLc = DTA_LC,
};

// Chunk encoders: each appends one whole chunk (header included) to `out`.
// The deltas and BYTE_RUN return false, appending nothing, when a line would
// need more than 255 packets; the deltas also when nothing changed; BYTE_RUN
// also as soon as it would take more than `budget` bytes.
bool ByteRunChunk(const uint8_t *pic, int w, int h, Bytes &out, size_t budget = SIZE_MAX);
bool DeltaFliChunk(const uint8_t *prev, const uint8_t *cur, int w, int h, Bytes &out);
bool DeltaFlcChunk(const uint8_t *prev, const uint8_t *cur, int w, int h, Bytes &out);
void CopyChunk(const uint8_t *pic, int w, int h, Bytes &out);
void BlackChunk(Bytes &out);

// The smallest picture chunk that turns `prev` into `cur`; `first` allows
// only whole-picture chunks (frame 1, which no player decodes over a
// known picture but this one).
PictureKind PictureChunk(const uint8_t *prev, const uint8_t *cur, int w, int h, bool flc, bool first,
                         Bytes &out);

// COLOR_256 or COLOR_64 (by `type`) with the runs of entries that differ;
// nothing appended when none does. COLOR_64 needs components that are
// multiples of 4: the first entry that is not is put in *bad, and false
// returned.
bool PaletteChunk(const uint8_t *prev, const uint8_t *cur, int16_t type, Bytes &out, int *bad);
// The same with every entry of `rgb`, in one packet: a first frame's palette.
bool WholePaletteChunk(const uint8_t *rgb, int16_t type, Bytes &out, int *bad);

// Hands the frames over one at a time, in order, so that only two are held.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The next frame of the source's size into `out`; false at the end, and on
  // bad input, which the source reports itself and marks in `failed`.
  virtual bool Next(IndexedFrame &out) = 0;
  bool failed = false;
};

// The whole file from `frames`. On failure returns false with one line in
// *error (e.g. a colour FLI cannot hold, a frame larger than the decoder's
// frame buffer), or an empty *error when the source failed and said why.
bool EncodeFlic(const FlicSource &src, FrameSource &frames, Bytes &file, std::string *error);
// The same from src.frames.
bool EncodeFlic(const FlicSource &src, Bytes &file, std::string *error);
