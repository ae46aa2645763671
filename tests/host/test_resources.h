// SPDX-License-Identifier: MIT
// A menu, a dialog and an icon declared as data, with their name table.
#pragma once
#include "host/api/windows.h"

namespace testres {

// Static resource tables linked by pointers, from kModule down to single items, which the tests
// hand to the layer as a program's module.
inline const MENUITEMRES kSizeItems[] = {{"&Actual", 201}, {"&Stretchable", 202}};
// The count is written by hand here and in the tables below, and must follow the length of its
// array.
inline const POPUPRES kPopups[] = {{"&Size", kSizeItems, 2}};
inline const MENURES kMenu = {kPopups, 1};

inline const DLGITEMRES kItems[] = {
    {"button", IDOK, 0x50020000L, 10, 10, 32, 14, "OK"},
    {"static", -1, 0x50000003L, 50, 10, 16, 16, "icon_t"},
};
inline const DLGRES kDialog = {0x00C80080L, 10, 10, 100, 60, "Test Box", kItems, 2};

inline const DWORD kIconPalette[16] = {0x000000, 0xFF0000};
inline const BYTE kIconPixels[4] = {1, 1, 1, 1};
inline const BYTE kIconMask[4] = {0, 0, 0, 1};
inline const ICONRES kIcon = {2, 2, kIconPalette, kIconPixels, kIconMask};

inline const RESOURCERES kResources[] = {
    {RT_MENU, 1, &kMenu}, {RT_DIALOG, 1, &kDialog}, {RT_GROUP_ICON, 1, &kIcon}};
// Ties each name to a type and id in kResources. Names are in upper case here, while callers use
// spellings such as "TestMenu" and "testbox".
inline const NAMEENTRYRES kNames[] = {
    {RT_MENU, 1, "TESTMENU"}, {RT_DIALOG, 1, "TESTBOX"}, {RT_GROUP_ICON, 1, "ICON_T"}};
inline const RESMODULE kModule = {kResources, 3, kNames, 3};

}  // namespace testres
