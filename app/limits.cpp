// SPDX-License-Identifier: MIT
// The limits of a picture that plays: the window fitted to it stays inside
// the window layer's signed 16-bit coordinates, and its surface within what
// GlobalAlloc hands out.
#include "app/kavrel.h"

void FrameSize(int32_t *dw, int32_t *dh) {
  RECT Frame = {0, 0, 0, 0};
  AdjustWindowRect(&Frame, WS_OVERLAPPEDWINDOW, TRUE);
  *dw = Frame.right - Frame.left;
  *dh = Frame.bottom - Frame.top + 1;
}

DWORD SurfaceSize(const Fli_head *head) {
  // At most 1064 + 32767 x 3 x 65535 bytes: more than a DWORD holds is past any limit.
  uint64_t bytes = Fli_surface_bytes(head->width, head->height, SurfaceDepth(head));
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : (DWORD)bytes;
}

// eight() wraps above 65528: a row of more than MAX_PICTURE_SIDE columns is
// refused before it is rounded.
BOOL WindowFitsPicture(const Fli_head *head) {
  int32_t dw, dh;
  FrameSize(&dw, &dh);
  return head->width <= MAX_PICTURE_SIDE && (int32_t)eight(head->width) + dw <= MAX_PICTURE_SIDE &&
         (int32_t)head->height + dh <= MAX_PICTURE_SIDE;
}

BOOL PictureFits(const Fli_head *head) {
  return WindowFitsPicture(head) && SurfaceSize(head) <= GLOBAL_ALLOC_LIMIT;
}
