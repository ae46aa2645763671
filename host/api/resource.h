// SPDX-License-Identifier: MIT
// Resources as data. A program declares its menus, dialogs and icons as
// plain records, each with a type and an ordinal id, and a name table that
// maps names (compared without regard to case) to type and id.
#pragma once
#include "host/base/types.h"

#define RT_ICON 3
#define RT_MENU 4
#define RT_DIALOG 5
#define RT_GROUP_ICON 14
#define RT_NAMETABLE 15

typedef struct tagMENUITEMRES {
  LPCSTR text;  // '&' marks the mnemonic
  UINT id;      // the WM_COMMAND id
} MENUITEMRES;

typedef struct tagPOPUPRES {
  LPCSTR text;
  const MENUITEMRES *items;
  UINT count;
} POPUPRES;

typedef struct tagMENURES {
  const POPUPRES *popups;
  UINT count;
} MENURES;

// Positions and sizes in dialog units.
typedef struct tagDLGITEMRES {
  LPCSTR className;  // "button", "static", ...
  int16_t id;
  DWORD style;
  int16_t x, y, cx, cy;
  LPCSTR text;  // for an SS_ICON static: the icon's resource name
} DLGITEMRES;

typedef struct tagDLGRES {
  DWORD style;
  int16_t x, y, cx, cy;  // position relative to the owner's client area
  LPCSTR caption;
  const DLGITEMRES *items;
  UINT count;
} DLGRES;

// A 16-colour icon: one palette index (0..15) per pixel, rows top-down, and
// a mask in which 1 marks a transparent pixel.
typedef struct tagICONRES {
  WORD width, height;
  const DWORD *palette;  // 16 colours, 0x00RRGGBB
  const BYTE *pixels;  // width * height bytes
  const BYTE *mask;    // width * height bytes, 0 or 1
} ICONRES;

typedef struct tagNAMEENTRYRES {
  WORD type;  // RT_MENU, RT_DIALOG, RT_GROUP_ICON
  WORD id;
  LPCSTR name;
} NAMEENTRYRES;

typedef struct tagRESOURCERES {
  WORD type;
  WORD id;
  const void *data;  // MENURES, DLGRES or ICONRES
} RESOURCERES;

typedef struct tagRESMODULE {
  const RESOURCERES *resources;
  UINT count;
  const NAMEENTRYRES *names;  // the name table
  UINT nameCount;
} RESMODULE;
