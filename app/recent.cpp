// SPDX-License-Identifier: MIT
// The five files opened last, on the File menu and remembered for the next
// run.
#include <cstring>

#include "app/kavrel.h"
#include "host/base/dos.h"

static char achRecent[RECENT_FILES][FILE_NAME_SIZE];
static const char szRecent[] = "Recent";

// "&1 name" for the first file, '&' in the name doubled so it shows.
static void RecentText(int i, LPSTR text) {
  int n = wsprintf(text, "&%d ", i + 1);
  for (LPCSTR p = achRecent[i]; *p; p++) {
    if (*p == '&') text[n++] = '&';
    text[n++] = *p;
  }
  text[n] = '\0';
}

void RecentMenu(HWND hWnd) {
  char text[2 * FILE_NAME_SIZE + 8];
  for (int i = 0; i < RECENT_FILES; i++) {
    if (achRecent[i][0]) RecentText(i, text);
    else text[0] = '\0';
    ModifyMenu(GetMenu(hWnd), (UINT)(IDM_RECENT + i), MF_BYCOMMAND | MF_STRING, (UINT)(IDM_RECENT + i), text);
  }
}

void LoadRecentFiles() {
  char key[8];
  for (int i = 0; i < RECENT_FILES; i++) {
    wsprintf(key, "File%d", i + 1);
    GetProfileString(szRecent, key, "", achRecent[i], FILE_NAME_SIZE);
  }
}

// The file goes first, by its absolute name so that it opens from any folder
// and is there once whatever name opened it (a name whose absolute form does
// not fit stays as given); the one it was, or the oldest, drops out.
void RememberFile(HWND hWnd, LPCSTR given) {
  char name[FILE_NAME_SIZE];
  if (DosTrueName(given, name, sizeof name) != 0) std::strcpy(name, given);
  int at = RECENT_FILES - 1;
  for (int i = 0; i < RECENT_FILES - 1; i++)
    if (std::strcmp(achRecent[i], name) == 0) at = i;
  for (int i = at; i > 0; i--) std::strcpy(achRecent[i], achRecent[i - 1]);
  std::strcpy(achRecent[0], name);
  char key[8];
  for (int i = 0; i < RECENT_FILES; i++) {
    wsprintf(key, "File%d", i + 1);
    WriteProfileString(szRecent, key, achRecent[i][0] ? achRecent[i] : NULL);
  }
  RecentMenu(hWnd);
}

// The File menu's item of a file opened last opens it as File > Open would.
void RecentCommand(HWND hWnd, WORD id) {
  char name[FILE_NAME_SIZE];
  std::strcpy(name, achRecent[id - IDM_RECENT]);
  if (name[0] && OpenChosen(hWnd, name)) FolderList(achFileName);
}
