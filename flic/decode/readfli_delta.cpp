// SPDX-License-Identifier: MIT
// DELTA_FLC: word-oriented line delta. Packets copy or repeat pixel pairs;
// opcode words carry line skips and the last pixel of odd-width lines.
#include <cstring>

#include "flic/decode/fli.h"
#include "flic/decode/surface.h"

using fli_detail::CopyRun;
using fli_detail::Dirty;
using fli_detail::FillRun;
using fli_detail::PairRun;
using fli_detail::Surface;
using fli_detail::Word;
using fli_detail::SurfaceOf;

void Flc_DoDeltaFcl(const BYTE *frame_buffer_ptr, uint16_t width, BYTE *biptr, const BYTE *end) {
  const BYTE *p = frame_buffer_ptr;
  if (end - p < 2) return;
  Surface s = SurfaceOf(biptr);
  Dirty d = Dirty::Load();
  uint16_t nlines = Word(p);
  p += 2;
  uint16_t current_line = 0;
  while (nlines != 0) {
    if (end - p < 2) break;
    uint16_t wrd = Word(p);
    p += 2;
    uint16_t pckcount;
    int16_t y = static_cast<int16_t>(current_line);
    switch (wrd & 0xC000) {
      case 0xC000:  // line skip: 16-bit subtraction moves down by 65536 - wrd
        current_line = static_cast<uint16_t>(current_line - wrd);
        continue;
      case 0x4000:  // undefined opcode: ends the chunk
        goto done;
      case 0x8000: {  // last pixel of the line; the next word is the packet count
        int16_t x = static_cast<int16_t>(width - 1);
        d.Widen(x, x, y);
        FillRun(s.RowOrNull(y), s.width, x, static_cast<BYTE>(wrd), 1);
        if (end - p < 2) goto done;
        pckcount = Word(p);  // taken as the count whatever its top bits
        p += 2;
        break;
      }
      default:
        pckcount = wrd;
    }
    --nlines;
    {
      BYTE *row = s.RowOrNull(y);
      uint16_t current_col = 0;
      for (uint16_t i = 0; i < pckcount; ++i) {
        if (end - p < 2) goto done;
        current_col = static_cast<uint16_t>(current_col + p[0]);
        int8_t pcktype = static_cast<int8_t>(p[1]);
        p += 2;
        int16_t x = static_cast<int16_t>(current_col);
        if (pcktype >= 0) {  // pcktype words copied; 0 copies nothing but still widens
          int32_t n = 2 * pcktype;
          if (end - p < n) goto done;
          d.Widen(x, static_cast<int16_t>(x + n - 1), y);
          CopyRun(row, s.width, x, p, n);
          p += n;
          current_col = static_cast<uint16_t>(current_col + n);
        } else {  // one pair repeated -pcktype times
          if (end - p < 2) goto done;
          int32_t n = -2 * pcktype;
          d.Widen(x, static_cast<int16_t>(x + n - 1), y);
          PairRun(row, s.width, x, Word(p), n);
          p += 2;
          current_col = static_cast<uint16_t>(current_col + n);
        }
      }
    }
    ++current_line;
  }
done:
  d.Store();
}
