// SPDX-License-Identifier: MIT
// GDI services: device contexts, logical palettes and StretchDIBits into a
// window's client pixels (32-bit RGB, held by the layer).
#pragma once
#include "host/base/types.h"

#define BI_RGB 0L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define SRCCOPY 0x00CC0020L

#pragma pack(push, 1)
typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO;

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE;
#pragma pack(pop)

static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(LOGPALETTE) == 8);

HPALETTE CreatePalette(const LOGPALETTE *lplgpl);
HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL bForceBackground);  // the previous one
UINT RealizePalette(HDC hdc);
BOOL DeleteObject(HGDIOBJ ho);

// 8-bit DIBs, and 16-bit (BI_RGB: 5-5-5; BI_BITFIELDS with the masks of
// 5-5-5 or 5-6-5 after the header) and 24-bit (BI_RGB) ones, whose pixels
// are their own colours; rows bottom-up, ySrc counts from the bottom row.
// With DIB_PAL_COLORS the 16-bit table after an 8-bit DIB's header indexes
// the palette selected into hdc. Nearest-neighbour scaling, clipped to the
// paint area.
int16_t StretchDIBits(HDC hdc, int16_t xDest, int16_t yDest, int16_t destWidth, int16_t destHeight,
                      int16_t xSrc, int16_t ySrc, int16_t srcWidth, int16_t srcHeight,
                      const void *lpBits, const BITMAPINFO *lpbmi, UINT iUsage, DWORD rop);
