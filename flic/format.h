// SPDX-License-Identifier: MIT
// The FLI/FLC format, defined once: the file, frame and chunk headers with
// their field offsets, the file, frame and chunk types by name, the limits,
// and the header's speed in milliseconds. All numbers in a file are
// little-endian. Only the standard library is needed, so that the decoder,
// the writer and every tool take their numbers from here.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the records are read straight from little-endian files");

// File types: the file header's `type`.
#define FLI_TYPE 0xAF11  // speed in 1/70 s; the first frame right after the header
#define FLC_TYPE 0xAF12  // speed in ms; the first frame at oframe1
// Hi-colour files: FLC framing, pixels of the header's depth, no palette.
#define FLC_HICOLOR_TYPE 0xAF44  // depth 15, 16 or 24 (0 or 8: an 8-bit file)
#define FLC_HI15_TYPE 0xAF43     // a game's 16-bit files, read as 15-bit

// Frame types: a frame header's `type`. The decoder takes every 16-byte
// header at a frame position as a frame (but a sound chunk's, in a file that
// carries sound: flic/decode/sound.h); writers give it FLI_FRAME_TYPE.
#define FLI_FRAME_TYPE 0xF1FA
#define FLC_PREFIX_TYPE 0xF100  // the block some FLC files keep before oframe1
// A chunk of sound at the frame level, before a frame: u32 samples, the
// type, a 10-byte sound header, then the unsigned 8-bit mono samples.
#define FLI_SOUND_TYPE 0xAAAA
#define FLI_SOUND_HEAD_SIZE 16  // the chunk's bytes besides its samples

// Chunk types: a chunk header's `type`.
#define FLI_COLOR_256 4  // palette, components 0..255
#define FLC_DELTA 7      // word-oriented delta (FLC)
#define FLI_COLOR_64 11  // palette, components 0..63
#define FLI_DELTA 12     // byte-oriented delta (FLI)
#define FLI_BLACK 13     // the whole picture colour 0
#define FLI_BYTE_RUN 15  // the whole picture, run-length coded
#define FLI_COPY 16      // the whole picture, uncoded
#define FLI_PSTAMP 18    // a postage stamp, which players pass over
#define DTA_BRUN 25      // hi-colour: the whole picture, run-length coded by pixel
#define DTA_COPY 26      // hi-colour: the whole picture, uncoded
#define DTA_LC 27        // hi-colour: line-compressed delta, as DELTA_FLC by pixel

// Record sizes.
#define FLI_HEAD_SIZE 128
#define FLI_FRAME_HEAD_SIZE 16
#define FLI_CHUNK_HEAD_SIZE 6
// A game's short header: size, type, frames, width and height only; its
// first frame starts at this offset (and its word at 16 is a frame type).
#define FLI_SHORT_HEAD_SIZE 12

// Field offsets in the file header.
#define FLI_HEAD_AT_SIZE 0
#define FLI_HEAD_AT_TYPE 4
#define FLI_HEAD_AT_FRAMES 6
#define FLI_HEAD_AT_WIDTH 8
#define FLI_HEAD_AT_HEIGHT 10
#define FLI_HEAD_AT_DEPTH 12
#define FLI_HEAD_AT_FLAGS 14
#define FLI_HEAD_AT_SPEED 16
#define FLI_HEAD_AT_RESERVED1 20
#define FLI_HEAD_AT_CREATED 22
#define FLI_HEAD_AT_CREATOR 26
#define FLI_HEAD_AT_UPDATED 30
#define FLI_HEAD_AT_UPDATER 34
#define FLI_HEAD_AT_ASPECTX 38
#define FLI_HEAD_AT_ASPECTY 40
#define FLI_HEAD_AT_RESERVED2 42
#define FLI_HEAD_AT_OFRAME1 80
#define FLI_HEAD_AT_OFRAME2 84
#define FLI_HEAD_AT_RESERVED3 88

// Field offsets in a frame header. The delay word lies in the classic
// record's pad: a later file's per-frame period (0: the header's speed).
#define FLI_FRAME_AT_SIZE 0
#define FLI_FRAME_AT_TYPE 4
#define FLI_FRAME_AT_CHUNKS 6
#define FLI_FRAME_AT_PAD 8
#define FLI_FRAME_AT_DELAY 8

// Field offsets in a chunk header.
#define FLI_CHUNK_AT_SIZE 0
#define FLI_CHUNK_AT_TYPE 4

// The most of a frame's body the decoder reads (0x4CBBE bytes); the rest of
// a longer body is passed over.
#define FLI_FRAME_BUFFER_SIZE 314302L
// The most frames a header counts (16-bit frame_count).
#define FLI_MAX_FRAMES 65535
// The picture sides the decoder draws: its surface rows, widths rounded up
// to 8 pixels, are 16-bit signed.
#define FLI_MAX_WIDTH 32760
#define FLI_MAX_HEIGHT 32767

#pragma pack(push, 1)
typedef struct {
  int32_t size;
  uint16_t type;
  uint16_t frame_count;
  uint16_t width;
  uint16_t height;
  uint16_t bits_a_pixel;
  int16_t flags;
  int32_t speed;
  uint8_t reserved1[2];
  uint8_t created[4];
  uint8_t creator[4];
  uint8_t updated[4];
  uint8_t updator[4];
  uint16_t aspectx;
  uint16_t aspecty;
  uint8_t reserved2[38];
  int32_t oframe1;
  int32_t oframe2;
  uint8_t reserved3[40];
} Fli_head;

typedef struct {
  int32_t size;
  uint16_t type;
  int16_t chunks;
  uint8_t pad[8];
} Fli_frame;

typedef struct {
  int32_t size;
  int16_t type;
} Fli_chunk;
#pragma pack(pop)

static_assert(sizeof(Fli_head) == FLI_HEAD_SIZE);
static_assert(sizeof(Fli_frame) == FLI_FRAME_HEAD_SIZE);
static_assert(sizeof(Fli_chunk) == FLI_CHUNK_HEAD_SIZE);
static_assert(offsetof(Fli_head, type) == FLI_HEAD_AT_TYPE && offsetof(Fli_head, frame_count) == FLI_HEAD_AT_FRAMES &&
              offsetof(Fli_head, width) == FLI_HEAD_AT_WIDTH && offsetof(Fli_head, height) == FLI_HEAD_AT_HEIGHT &&
              offsetof(Fli_head, bits_a_pixel) == FLI_HEAD_AT_DEPTH && offsetof(Fli_head, flags) == FLI_HEAD_AT_FLAGS &&
              offsetof(Fli_head, speed) == FLI_HEAD_AT_SPEED &&
              offsetof(Fli_head, reserved1) == FLI_HEAD_AT_RESERVED1 &&
              offsetof(Fli_head, created) == FLI_HEAD_AT_CREATED &&
              offsetof(Fli_head, creator) == FLI_HEAD_AT_CREATOR &&
              offsetof(Fli_head, updated) == FLI_HEAD_AT_UPDATED &&
              offsetof(Fli_head, updator) == FLI_HEAD_AT_UPDATER &&
              offsetof(Fli_head, aspectx) == FLI_HEAD_AT_ASPECTX &&
              offsetof(Fli_head, aspecty) == FLI_HEAD_AT_ASPECTY &&
              offsetof(Fli_head, reserved2) == FLI_HEAD_AT_RESERVED2 &&
              offsetof(Fli_head, oframe1) == FLI_HEAD_AT_OFRAME1 &&
              offsetof(Fli_head, oframe2) == FLI_HEAD_AT_OFRAME2 &&
              offsetof(Fli_head, reserved3) == FLI_HEAD_AT_RESERVED3);
static_assert(offsetof(Fli_frame, type) == FLI_FRAME_AT_TYPE && offsetof(Fli_frame, chunks) == FLI_FRAME_AT_CHUNKS &&
              offsetof(Fli_frame, pad) == FLI_FRAME_AT_PAD);
static_assert(offsetof(Fli_chunk, type) == FLI_CHUNK_AT_TYPE);

// A little-endian field of a record's bytes.
inline uint16_t Fli_le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Fli_le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

// A chunk type's name, as flictool's reports give it.
inline const char *Fli_chunk_name(int16_t type) {
  switch (type) {
    case FLI_COLOR_256: return "COLOR_256";
    case FLC_DELTA: return "DELTA_FLC";
    case FLI_COLOR_64: return "COLOR_64";
    case FLI_DELTA: return "DELTA_FLI";
    case FLI_BLACK: return "BLACK";
    case FLI_BYTE_RUN: return "BYTE_RUN";
    case FLI_COPY: return "FLI_COPY";
    case FLI_PSTAMP: return "PSTAMP";
    case DTA_BRUN: return "DTA_BRUN";
    case DTA_COPY: return "DTA_COPY";
    case DTA_LC: return "DTA_LC";
    default: return "unknown";
  }
}

// The bits a pixel of a file of this type and header depth: 8, 15, 16 or
// 24; 0 for a pair no decoder path plays. FLI and FLC files are 8-bit
// whatever their depth says, but an FLC of depth 16, which holds 15-bit
// pixels. A depth of 0 means 8.
inline int Fli_file_depth(uint16_t type, uint16_t depth) {
  switch (type) {
    case FLI_TYPE: return 8;
    case FLC_TYPE: return depth == 16 ? 15 : 8;
    case FLC_HICOLOR_TYPE:
      if (depth == 0 || depth == 8) return 8;
      return depth == 15 || depth == 16 || depth == 24 ? depth : 0;
    case FLC_HI15_TYPE: return depth == 16 ? 15 : 0;
    default: return 0;
  }
}

// The frame header's delay word, kept in the classic record's pad.
inline uint16_t Fli_frame_delay(const Fli_frame *frame) {
  return Fli_le16(frame->pad + (FLI_FRAME_AT_DELAY - FLI_FRAME_AT_PAD));
}

// The header's speed as ms: an FLI header counts 1/70 s, an FLC header ms.
// The exact period is num / den ms; in 64 bits, so that no speed of the
// 32-bit field overflows on the way.
#define FLI_SPEED_PER_SECOND 70
typedef struct {
  int64_t num;
  int64_t den;
} Fli_ms;

inline Fli_ms Fli_speed_exact_ms(uint16_t type, int32_t speed) {
  if (type == FLI_TYPE) return {int64_t{speed} * 1000, FLI_SPEED_PER_SECOND};
  return {speed, 1};
}

// The same to the nearest ms (halves up; a speed below 1 gives 0 or less).
inline int64_t Fli_speed_ms(uint16_t type, int32_t speed) {
  Fli_ms ms = Fli_speed_exact_ms(type, speed);
  return (ms.num + ms.den / 2) / ms.den;
}

// ms as a header speed of that type, unrounded.
inline double Fli_ms_speed(bool flc, double ms) { return flc ? ms : ms * FLI_SPEED_PER_SECOND / 1000.0; }
