// SPDX-License-Identifier: MIT
// The program's resources as data: the menu "KavrelMenu", the dialog
// "AboutBox", the icon "ICON_1" and the name table that finds them by name.
#include "app/kavrel.h"

// --- menu
// After Open, the files opened last: their texts are set at run time, and
// an item without one is not shown. Beyond the classic menu: each item's
// key after a tab, and Exit.
static const MENUITEMRES fileItems[] = {
    {"&Open...\tCtrl+O", IDM_OPEN}, {"", IDM_RECENT},     {"", IDM_RECENT + 1},
    {"", IDM_RECENT + 2},          {"", IDM_RECENT + 3}, {"", IDM_RECENT + 4},
    {NULL, 0},                     {"E&xit\tCtrl+Q", IDM_CLOSE},
};
static const MENUITEMRES sizeItems[] = {
    {"&Actual", IDM_ACTUAL},
    {"&Stretchable", IDM_STRETCH},
    {"&Double", IDM_DOUBLE},
    {"&Triple", IDM_TRIPLE},
    {NULL, 0},
    {"&Keep aspect", IDM_KEEPASPECT},
    {"&Correct aspect", IDM_CORRECTASPECT},
    {NULL, 0},
    {"&Fullscreen\tF11", IDM_FULLSCREEN},
};
static const MENUITEMRES playItems[] = {
    {"&Pause\tSpace", IDM_PAUSE},
    {"&Next frame\tRight", IDM_NEXTFRAME},
    {"P&revious frame\tLeft", IDM_PREVFRAME},
    {"&First frame\tHome", IDM_FIRSTFRAME},
    {"&Last frame\tEnd", IDM_LASTFRAME},
    {NULL, 0},
    {"&Classic pace", IDM_CLASSICPACE},
    {"File's own &speed", IDM_FILEPACE},
    {NULL, 0},
    {"Slo&wer\t[", IDM_SLOWER},
    {"F&aster\t]", IDM_FASTER},
    {"S&ound\tM", IDM_SOUND},
    {NULL, 0},
    {"Next f&ile\tPgDn", IDM_NEXTFILE},
    {"Previous fil&e\tPgUp", IDM_PREVFILE},
};
static const MENUITEMRES helpItems[] = {{"&Index", IDM_HELPINDEX}, {"&About Kavrel...", IDM_ABOUT}};
static const POPUPRES popups[] = {
    {"&File", fileItems, sizeof fileItems / sizeof fileItems[0]},
    {"&Size", sizeItems, sizeof sizeItems / sizeof sizeItems[0]},
    {"&Play", playItems, sizeof playItems / sizeof playItems[0]},
    {"&Help", helpItems, 2},
};
static const MENURES kavrelMenu = {popups, 4};

// --- the About box
static const DLGITEMRES aboutItems[] = {
    {"button", IDOK, WS_CHILD | WS_VISIBLE | WS_GROUP | BS_PUSHBUTTON, 125, 143, 32, 14, "OK"},
    {"static", -1, WS_CHILD | WS_VISIBLE | SS_ICON, 10, 6, 16, 16, "ICON_1"},
    {"static", -1, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 80, 9, 38, 9, "Kavrel (TM)"},
    {"static", -1, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 79, 24, 39, 9, "Version " KAVREL_VERSION},
};
static const DLGRES aboutBox = {DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, 47, 15, 198, 185,
                                "About Kavrel", aboutItems, 4};

// --- the icon: one letter per pixel, '.' transparent
// k black  n navy  s silver  g grey  b blue  y yellow  w white
static constexpr const char *iconArt[32] = {
    ".......................kkbb.....",
    "......................skbbbb....",
    ".....................sg.bbbbb...",
    "....................sg...bbbbb..",
    "...................sg....nbbbbb.",
    "................kksg......nbbbbb",
    "................kkg........nbbbb",
    "..................sg........nnnn",
    "...................sg........yy.",
    "....................sg..........",
    ".....................sg.........",
    "......................sg........",
    ".......................sg.......",
    ".....................sssssss....",
    "....................ggggggggg...",
    "...................kkkkkkkkkkk..",
    "......kkkkk.....................",
    "....kkkbbbkkk...................",
    "...kkyyybbbykk..................",
    "..kkbwwyybbbykk.................",
    "..kybwbyyybbbyk.................",
    ".kkyybbbyyybbbkk................",
    ".kbyyybbbyyybbbk................",
    ".kbbyyybbbyyybbk................",
    ".kbbbyyybbbyyybk................",
    ".kkbbbyyybbbyykk................",
    "..kybbbyyybbbyk.................",
    "..kkybbbyyybbkk.................",
    "...kkybbbyyykk..................",
    "....kkkbbbkkk...................",
    "......kkkkk.....................",
    "................................",
};

// The 16 colours, 0x00RRGGBB, in the order of the letters below.
static const DWORD iconPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
static constexpr char iconLetters[] = "krGOnPTsgRLybMCw";  // letter of palette entry i

struct IconBits {
  BYTE pixels[32 * 32];
  BYTE mask[32 * 32];  // 1: transparent
};

static constexpr IconBits MakeIcon() {
  IconBits bits{};
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      int index = -1;
      for (int i = 0; i < 16; i++)
        if (iconLetters[i] == iconArt[y][x]) index = i;
      bits.pixels[y * 32 + x] = (BYTE)(index < 0 ? 0 : index);
      bits.mask[y * 32 + x] = (BYTE)(index < 0);
    }
  return bits;
}
static constexpr IconBits iconBits = MakeIcon();

const ICONRES icon1 = {32, 32, iconPalette, iconBits.pixels, iconBits.mask};

// --- all resources carry id 1 and are found by name
static const RESOURCERES table[] = {
    {RT_MENU, 1, &kavrelMenu},
    {RT_DIALOG, 1, &aboutBox},
    {RT_GROUP_ICON, 1, &icon1},
};
static const NAMEENTRYRES names[] = {
    {RT_MENU, 1, "KAVRELMENU"},
    {RT_DIALOG, 1, "ABOUTBOX"},
    {RT_GROUP_ICON, 1, "ICON_1"},
};
const RESMODULE resources = {table, 3, names, 3};
