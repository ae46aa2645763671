// SPDX-License-Identifier: MIT
// The animation file reader: open, close, the return to the second frame,
// long reads, and frame reading with the chunk dispatch.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "flic/decode/fli.h"
#include "flic/decode/frame_bound.h"
#include "flic/decode/sound.h"
#include "flic/decode/short_head.h"
#include "flic/decode/surface.h"
#include "host/base/dos.h"
#include "host/base/kernel.h"

namespace {

// Looks at the 16 bytes after the header, from a file left at the header's
// end, and puts it back there. A file that cannot be put back has no sound.
bool OpensWithSound(Fli_fptr fptr) {
  BYTE after[FLI_FRAME_HEAD_SIZE];
  uint32_t nread;
  if (_Dos_read(fptr->fh, after, sizeof after, &nread) != 0) return false;
  if (_dos_lseek(fptr->fh, FLI_HEAD_SIZE, 0) != FLI_HEAD_SIZE) return false;
  return Fli_sound_open(fptr, after);
}

}  // namespace

// A file that cannot be opened or read, a record or frame buffer that cannot
// be had, and a header of another type or depth all give NULL, with nothing
// left open. Every type but FLI has its first frame at oframe1.
Fli_fptr Fli_open(const char *name) {
  Fli_fptr fptr = static_cast<Fli_fptr>(std::malloc(sizeof(Fli_file)));
  if (fptr == nullptr) return nullptr;
  std::memset(fptr, 0, sizeof(Fli_file));
  if (DosOpen(name, DOS_OPEN_READ, &fptr->fh) != 0) {
    std::free(fptr);
    return nullptr;
  }
  fptr->frame_buffer_handle = GlobalAlloc(GMEM_MOVEABLE, FLI_FRAME_BUFFER_SIZE);
  if (fptr->frame_buffer_handle == 0) {
    DosClose(fptr->fh);
    std::free(fptr);
    return nullptr;
  }
  fptr->frame_buffer = static_cast<BYTE *>(GlobalLock(fptr->frame_buffer_handle));
  fptr->frame_buffer_ptr = fptr->frame_buffer;
  fptr->frame_buffer_size = FLI_FRAME_BUFFER_SIZE;
  uint32_t nread;
  if (_Dos_read(fptr->fh, &fptr->file_header, sizeof(Fli_head), &nread) != 0) {
    Fli_close(fptr);
    return nullptr;
  }
  fptr->secondframe = 0;
  if (Fli_is_short_head(reinterpret_cast<const uint8_t *>(&fptr->file_header))) {
    Fli_short_head_as_fli(&fptr->file_header);
    fptr->short_head = 1;
    _dos_lseek(fptr->fh, FLI_SHORT_HEAD_SIZE, 0);
  } else if (Fli_file_depth(fptr->file_header.type, fptr->file_header.bits_a_pixel) == 0) {
    Fli_close(fptr);
    return nullptr;
  } else if (nread == sizeof(Fli_head) && OpensWithSound(fptr)) {
    fptr->firstframe = FLI_HEAD_SIZE;  // the first sound chunk, whatever oframe1 says
    return fptr;
  } else if (fptr->file_header.type != FLI_TYPE) {
    _dos_lseek(fptr->fh, fptr->file_header.oframe1, 0);
  }
  // A seek that failed left the file after the header: that is the first
  // frame then, also for going back to it.
  fptr->firstframe = _dos_tell(fptr->fh);
  return fptr;
}

void Fli_close(Fli_fptr fptr) {
  DosClose(fptr->fh);
  GlobalUnlock(fptr->frame_buffer_handle);
  GlobalFree(fptr->frame_buffer_handle);
  std::free(fptr->sound_buffer);
  std::free(fptr);
}

// Goes to the position found by reading the first frame; the header's
// oframe2 is not used.
void Fli_GotoSecondFrame(Fli_fptr fptr) { _dos_lseek(fptr->fh, fptr->secondframe, 0); }

void Fli_GotoFirstFrame(Fli_fptr fptr) { _dos_lseek(fptr->fh, fptr->firstframe, 0); }

// Reads in pieces of at most 65535 bytes. At the end of the file the read
// stops and the bytes that could not be delivered are set to 0.
uint16_t _Dos_read(int16_t handle, void *buf, uint32_t len, uint32_t *nread) {
  BYTE *dst = static_cast<BYTE *>(buf);
  *nread = 0;
  while (len != 0) {
    uint16_t mylen = len > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(len);
    uint16_t myred;
    uint16_t err = DosRead(handle, dst, mylen, &myred);
    if (err != 0) {
      errno = err;
      return err;
    }
    *nread += myred;
    len -= myred;
    dst += myred;
    if (myred < mylen) {
      std::memset(dst, 0, len);
      break;
    }
  }
  return 0;
}

void Fli_start_frame(BYTE *biptr) {
  fli_detail::Surface s = fli_detail::SurfaceOf(biptr);
  Xmin = static_cast<int16_t>(s.width - 1);
  Xmax = 0;
  Ymin = static_cast<int16_t>(s.height - 1);
  Ymax = 0;
}

int16_t Fli_read_next_frame(Fli_fptr fptr, BYTE *biptr) {
  Fli_start_frame(biptr);
  if (!Fli_read_frame_header(fptr)) return -1;  // sound chunks before it stepped over
  uint32_t nread;
  // A size below the frame header's makes an empty frame: no body.
  int32_t body = fptr->frame_header.size < FLI_FRAME_HEAD_SIZE ? 0 : fptr->frame_header.size - FLI_FRAME_HEAD_SIZE;
  fptr->frame_header.size = body;
  fptr->frame_len = 0;
  if (body > 0) {
    int64_t avail = body;
    if (body > FLI_FRAME_BUFFER_SIZE) {  // how much of it the file holds
      const int32_t at = _dos_tell(fptr->fh), end = at < 0 ? -1 : _dos_lseek(fptr->fh, 0, 2);
      avail = end < at ? 0 : int64_t{end} - at;  // a failed tell or seek: none
      if (at >= 0) _dos_lseek(fptr->fh, at, 0);
    }
    int32_t n = Fli_body_bytes(fptr->file_header.width, fptr->file_header.height, body, avail,
                               Fli_file_pixel_bytes(&fptr->file_header));
    if (!Fli_frame_buffer_hold(fptr, n)) n = FLI_FRAME_BUFFER_SIZE;
    if (_Dos_read(fptr->fh, fptr->frame_buffer, static_cast<uint32_t>(n), &nread) != 0) return -1;
    fptr->frame_len = n;
    fptr->frame_buffer_ptr = fptr->frame_buffer;
    // What is not read is passed over.
    if (body > n) _dos_lseek(fptr->fh, body - n, 1);
  }
  if (fptr->secondframe == 0) fptr->secondframe = _dos_tell(fptr->fh);
  return Fli_process_frame(fptr, biptr);
}

namespace {

// One row of the dispatch table: the decoder gets the payload, the end of
// the chunk cut at the end of the body, and what its row names. A row has a
// decoder for 8-bit surfaces and one for hi-colour surfaces; a null one
// skips the chunk at that depth (palettes and DELTA_FLI in hi-colour files,
// the DTA_ chunks in 8-bit ones).
typedef void (*ChunkDecoder)(Fli_fptr fptr, const BYTE *payload, const BYTE *end, BYTE *biptr);

struct DispatchRow {
  int16_t type;
  ChunkDecoder decode;
  ChunkDecoder deep;
  bool setsPalette;
};

void Black(Fli_fptr, const BYTE *, const BYTE *, BYTE *biptr) { Fli_DoBlackChunk(biptr); }
void DeepCopy(Fli_fptr f, const BYTE *p, const BYTE *end, BYTE *biptr) {
  Fli_DoDeepCopy(p, f->file_header.width, biptr, end);
}
void DeepDelta(Fli_fptr, const BYTE *p, const BYTE *end, BYTE *biptr) { Fli_DoDeepDelta(p, biptr, end); }
int16_t Height(Fli_fptr f) { return static_cast<int16_t>(f->file_header.height); }

const DispatchRow kDispatch[] = {
    {FLI_COLOR_256,
     [](Fli_fptr f, const BYTE *p, const BYTE *end, BYTE *biptr) {
       Fli_DoColorChunk(p, biptr, f->short_head ? FLI_COLOR_64 : FLI_COLOR_256, end);  // 0..63 there
     },
     nullptr, true},
    {FLI_COLOR_64,
     [](Fli_fptr, const BYTE *p, const BYTE *end, BYTE *biptr) { Fli_DoColorChunk(p, biptr, FLI_COLOR_64, end); },
     nullptr, true},
    {FLI_DELTA, [](Fli_fptr, const BYTE *p, const BYTE *end, BYTE *biptr) { Fli_DoLCChunk(p, biptr, end); },
     nullptr, false},
    {FLI_BLACK, Black, Black, false},
    {FLI_BYTE_RUN,
     [](Fli_fptr f, const BYTE *p, const BYTE *end, BYTE *biptr) {
       Fli_DoBrunChunk(p, f->file_header.width, Height(f), biptr, end);
     },
     [](Fli_fptr f, const BYTE *p, const BYTE *end, BYTE *biptr) {
       Fli_DoDeepByteRun(p, f->file_header.width, Height(f), biptr, end);
     },
     false},
    {FLI_COPY,
     [](Fli_fptr f, const BYTE *p, const BYTE *end, BYTE *biptr) {
       Fli_DoCopyChunk(p, f->file_header.width, biptr, end);
     },
     DeepCopy, false},
    {FLC_DELTA,
     [](Fli_fptr f, const BYTE *p, const BYTE *end, BYTE *biptr) {
       Flc_DoDeltaFcl(p, f->file_header.width, biptr, end);
     },
     DeepDelta, false},
    {DTA_BRUN, nullptr,
     [](Fli_fptr f, const BYTE *p, const BYTE *end, BYTE *biptr) {
       Fli_DoDeepBrun(p, f->file_header.width, Height(f), biptr, end);
     },
     false},
    {DTA_COPY, nullptr, DeepCopy, false},
    {DTA_LC, nullptr, DeepDelta, false},
};

// The row of a chunk type; null when it has none, and the chunk is skipped
// by its size.
const DispatchRow *Lookup(int16_t type) {
  for (const DispatchRow &row : kDispatch)
    if (row.type == type) return &row;
  return nullptr;
}

}  // namespace

// The walk stops at a chunk whose size is below 6 or whose header would pass
// the end of the body; a chunk running past the body is cut there.
int16_t Fli_process_frame(Fli_fptr fptr, BYTE *biptr) {
  int16_t palchanged = 0;
  int32_t len = fptr->frame_header.size;
  if (len <= 0) return 0;
  if (len > fptr->frame_len) len = fptr->frame_len;
  BYTE *const body = fptr->frame_buffer;
  BYTE *const bodyEnd = body + len;
  BYTE *cur = fptr->frame_buffer_ptr;
  if (cur < body || cur > bodyEnd) return 0;
  const bool deep = Fli_surface_depth(biptr) != 8;
  fli_detail::FrameLogBegin();
  for (int16_t i = 0; i < fptr->frame_header.chunks; ++i) {
    if (bodyEnd - cur < static_cast<std::ptrdiff_t>(sizeof(Fli_chunk))) break;
    Fli_chunk chunk;
    std::memcpy(&chunk, cur, sizeof chunk);
    if (chunk.size < static_cast<int32_t>(sizeof(Fli_chunk))) break;
    BYTE *next = chunk.size < bodyEnd - cur ? cur + chunk.size : bodyEnd;
    fptr->frame_buffer_ptr = cur + sizeof(Fli_chunk);
    const DispatchRow *row = Lookup(chunk.type);
    if (ChunkDecoder decode = row == nullptr ? nullptr : deep ? row->deep : row->decode) {
      decode(fptr, fptr->frame_buffer_ptr, next, biptr);
      if (row->setsPalette) palchanged = 1;
    }
    cur = next;
    fptr->frame_buffer_ptr = cur;
  }
  fli_detail::FrameLogEnd();
  return palchanged;
}
