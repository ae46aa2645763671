// SPDX-License-Identifier: MIT
// The view's own state and the geometry its files share: where the picture
// goes in the window at each size mode, aspect switch and fullscreen.
#pragma once
#include "app/kavrel.h"

typedef struct tagVIEWSTATE {
  int16_t bKeepAspect;
  int16_t bCorrectAspect;
  // The scale in percent when the fitted window had to be made smaller to
  // fit the screen, else 0.
  int32_t nFitPercent;
  // Set when something else drew over the background around the picture.
  int16_t bBackgroundLost;
  // Where the picture lay, the client size and the brush when the
  // background was last drawn whole.
  RECT rcLastPicture, rcLastClient;
  HBRUSH hLastBrush;
} VIEWSTATE;
extern VIEWSTATE View;

int32_t Zoom();     // 1, or 2 and 3 for Double and Triple
BOOL ActualLike();  // every size mode but Stretchable
// The picture's size as shown at actual size: with Correct aspect, in the
// shape of its display's pixels.
void ShownSize(WORD Width, WORD Height, int32_t *w, int32_t *h);
// The largest w x h of the shape sw x sh inside cw x ch, at least 1 x 1.
void FitInside(int32_t sw, int32_t sh, int32_t cw, int32_t ch, int32_t *w, int32_t *h);
// Where the picture goes in the client area.
void PictureRect(HWND hWnd, RECT *d);
// Whether the screen shows the picture larger at zoom (2 or 3) than at the
// zoom below; one that it does not is greyed in the Size menu, so that the
// menu says why Triple looks as Double does. TRUE without a file.
BOOL ViewZoomShowsMore(int32_t zoom);
