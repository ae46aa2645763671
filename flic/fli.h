// FLI/FLC file records, the open-file record and the decoder's interface.
#pragma once
#include <bit>
#include <cstdint>

#include "host/types.h"

// Lays out the file, frame and chunk headers as they sit on disk, so raw bytes can be copied
// straight into them. An open file's record holds headers and frame buffer together, and the
// reading calls take it. The dirty rectangle is global, so open files share it.
static_assert(std::endian::native == std::endian::little,
              "the records are read straight from little-endian files");

#define FLI_TYPE 0xAF11
#define FLC_TYPE 0xAF12
#define FLI_FRAME_BUFFER_SIZE 314302L  // 0x4CBBE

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

// Without packing, the alignment of int32_t would pad these 6 bytes to 8 and fail the size check
// below.
typedef struct {
  int32_t size;
  int16_t type;
} Fli_chunk;
#pragma pack(pop)

static_assert(sizeof(Fli_head) == 128);
static_assert(sizeof(Fli_frame) == 16);
static_assert(sizeof(Fli_chunk) == 6);

typedef struct {
  int16_t fh;
  Fli_head file_header;
  Fli_frame frame_header;
  HGLOBAL frame_buffer_handle;
  BYTE *frame_buffer;
  BYTE *frame_buffer_ptr;
  // PlaybackStep moves a mapped file's position here after the ring frame; a negative value leaves
  // the position unchanged.
  int32_t secondframe;
} Fli_file;

typedef Fli_file *Fli_fptr;

// The dirty rectangle: inclusive bounds, row 0 at the top.
extern int16_t Xmin, Xmax, Ymin, Ymax;

uint16_t eight(uint16_t w);
void hmemset(void *s, int c, int32_t n);

Fli_fptr Fli_open(const char *name);
void Fli_close(Fli_fptr fptr);
void Fli_GotoSecondFrame(Fli_fptr fptr);
// PlaybackStep takes a negative result as a read error, setting errno to EIO if it is still 0.
int16_t Fli_read_next_frame(Fli_fptr fptr, BYTE *biptr);

uint16_t _Dos_read(int16_t handle, void *buf, uint32_t len, uint32_t *nread);
int32_t _dos_lseek(int16_t handle, int32_t offset, int16_t fromwhere);
int32_t _dos_tell(int16_t handle);
