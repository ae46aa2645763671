// SPDX-License-Identifier: MIT
// The open-file record and the decoder's interface; the file's own records
// and numbers are flic/format.h's.
#pragma once
#include <cstdint>

#include "flic/format.h"
#include "host/base/types.h"

typedef struct {
  int16_t fh;
  Fli_head file_header;
  Fli_frame frame_header;
  HGLOBAL frame_buffer_handle;
  BYTE *frame_buffer;
  BYTE *frame_buffer_ptr;
  int32_t secondframe;
  int32_t firstframe;  // where opening left the file: its first frame
  int32_t frame_buffer_size;  // the frame buffer's bytes: FLI_FRAME_BUFFER_SIZE, or more for a larger frame
  int32_t frame_len;          // the bytes of the last body read that the chunk walk reads
  // Sound chunks (flic/decode/sound.h): set at the open when one stands right
  // after the header; the readers then step over those at frame positions.
  uint8_t sound;
  uint16_t sound_rate;          // the first chunk's rate, the file's
  uint32_t sound_first_count;   // the first chunk's samples, as its size says
  const BYTE *sound_samples;    // the last chunk before the frame last read; null: none
  uint32_t sound_count;
  BYTE *sound_buffer;           // the DOS reads' copy of those samples
  uint32_t sound_buffer_size;
  int16_t short_head;           // a file with a 12-byte header (flic/decode/short_head.h); its header as an FLI's
} Fli_file;

typedef Fli_file *Fli_fptr;

// The dirty rectangle: inclusive bounds, row 0 at the top.
extern int16_t Xmin, Xmax, Ymin, Ymax;

uint16_t eight(uint16_t w);
void hmemset(void *s, int c, int32_t n);

// Pixel writers: (x, y) is the first pixel, row 0 at the top; each writes
// within row y from column x to the right. They widen the dirty rectangle
// exactly as asked (a count of 0 still widens it) and then clip the write to
// the surface, so no byte outside the pixel rows is ever touched.
void PutPixel(int16_t x, int16_t y, BYTE color, BYTE *biptr);
void PutPixels(int16_t x, int16_t y, const BYTE *source, int16_t rep, BYTE *biptr);
void RepPixel(int16_t x, int16_t y, BYTE color, int16_t rep, BYTE *biptr);
void Put_W_Pixels(int16_t x, int16_t y, const BYTE *source, int16_t rep, BYTE *biptr);
void Rep_W_Pixel(int16_t x, int16_t y, uint16_t color, int16_t rep, BYTE *biptr);

// Opens an FLI, FLC or hi-colour file (a type and depth Fli_file_depth
// plays), positioned at its first frame (offset 12 in a file with a 12-byte
// header, see flic/decode/short_head.h). NULL when the name is no regular
// file that can be opened and read, when the record or the frame buffer
// cannot be allocated, or when the header has another type or depth; nothing
// stays open then.
Fli_fptr Fli_open(const char *name);
void Fli_close(Fli_fptr fptr);
void Fli_GotoSecondFrame(Fli_fptr fptr);
// Puts the file at its first frame again, where opening put it: oframe1 in an
// FLC file, right after the header in an FLI file, and right after the header
// too in an FLC file whose oframe1 cannot be sought (a negative one).
void Fli_GotoFirstFrame(Fli_fptr fptr);
// Reads the next frame into biptr. Returns 1 when it held a palette chunk,
// 0 when not, and -1 when the frame header or body read fails (errno holds
// the error; the surface is unchanged). The end of the file is no error: what
// lies past it reads as zeros.
int16_t Fli_read_next_frame(Fli_fptr fptr, BYTE *biptr);
// What Fli_read_next_frame does first: the dirty rectangle made empty
// (minimum at the far corner, maximum at 0).
void Fli_start_frame(BYTE *biptr);
// The chunk walk over the body in the frame buffer; frame_header.size holds
// the body length, frame_len the bytes of it that were read (see
// flic/decode/frame_bound.h). Returns 1 when a palette chunk was seen.
int16_t Fli_process_frame(Fli_fptr fptr, BYTE *biptr);

// Chunk decoders. `frame_buffer_ptr` is the payload (just past the 6-byte
// chunk header); the trailing `end` is one past the last payload byte the
// decoder may read: the chunk's end, cut at the end of the frame body. A
// decoder whose payload runs out before its counts do stops there.
void Fli_DoColorChunk(const BYTE *frame_buffer_ptr, BYTE *biptr, int16_t type, const BYTE *end);
void Fli_DoLCChunk(const BYTE *frame_buffer_ptr, BYTE *biptr, const BYTE *end);
void Fli_DoBlackChunk(BYTE *biptr);
void Fli_DoBrunChunk(const BYTE *frame_buffer_ptr, uint16_t width, int16_t height, BYTE *biptr,
                     const BYTE *end);
void Fli_DoCopyChunk(const BYTE *frame_buffer_ptr, uint16_t width, BYTE *biptr, const BYTE *end);
void Flc_DoDeltaFcl(const BYTE *frame_buffer_ptr, uint16_t width, BYTE *biptr, const BYTE *end);

// The same on a hi-colour surface (15, 16 or 24 bits a pixel, see
// flic/decode/frame_surface.h); width and height are the file's, in pixels.
// DTA_BRUN: per line a count byte (ignored), then packets until the line is
// full: a signed count above 0 and one pixel repeated, below 0 and -count
// literal pixels.
void Fli_DoDeepBrun(const BYTE *frame_buffer_ptr, uint16_t width, int16_t height, BYTE *biptr, const BYTE *end);
// DTA_COPY and FLI_COPY: width pixels a line, line after line; a line of an
// odd width is followed by one pixel more, which is passed over.
void Fli_DoDeepCopy(const BYTE *frame_buffer_ptr, uint16_t width, BYTE *biptr, const BYTE *end);
// DTA_LC and DELTA_FLC: a line count, then per line a word (below 0: lines
// skipped; else packets), a packet being a skip in pixels and a signed count
// (below 0: one pixel repeated -count times; above 0: count literal pixels).
void Fli_DoDeepDelta(const BYTE *frame_buffer_ptr, BYTE *biptr, const BYTE *end);
// BYTE_RUN over the line's bytes (width x bytes a pixel), count byte ignored.
void Fli_DoDeepByteRun(const BYTE *frame_buffer_ptr, uint16_t width, int16_t height, BYTE *biptr,
                       const BYTE *end);

uint16_t _Dos_read(int16_t handle, void *buf, uint32_t len, uint32_t *nread);
int32_t _dos_lseek(int16_t handle, int32_t offset, int16_t fromwhere);
int32_t _dos_tell(int16_t handle);
