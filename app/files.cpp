// Opening files as people do: a name that fails while a file plays leaves
// that file playing, and the message says why; the five files opened last
// on the File menu (remembered); files dropped on the window.
#include <cerrno>
#include <cstring>

#include "app/kavrel.h"
#include "host/base/dos.h"

static char achRecent[RECENT_FILES][FILE_NAME_SIZE];
static const char szRecent[] = "Recent";

LPCSTR OpenProblem(LPCSTR name) {
  if (std::strlen(name) >= FILE_NAME_SIZE) return "File name too long";
  int16_t handle;
  uint16_t error = DosOpen(name, DOS_OPEN_READ, &handle);
  if (error == ENOENT || error == ENOTDIR) return "No such file or directory";
  if (error == EACCES || error == EPERM) return "Permission denied";
  if (error != 0) return "Not an FLI or FLC animation";  // a folder, a pipe, a device
  DosClose(handle);
  Fli_fptr f = Fli_open(name);
  if (f == NULL) return "Not an FLI or FLC animation";
  BOOL fits = PictureFits(&f->file_header);
  Fli_close(f);
  return fits ? NULL : "Too large for the window";
}

BOOL OpenFile(HWND hWnd, LPCSTR name) {
  char playing[FILE_NAME_SIZE];
  std::strcpy(playing, achFileName);
  LPCSTR problem = OpenProblem(name);
  if (problem != NULL) {
    char text[WSPRINTF_LIMIT];
    wsprintf(text, "Can't open file '%s'\n%s", name, problem);
    MessageBox(hWnd, text, "Error", MB_ICONHAND);
    if (bDIBLoaded) std::strcpy(achFileName, playing);
    return FALSE;
  }
  std::strcpy(achFileName, name);
  bNameTooLong = 0;
  if (!InitDIB(hWnd)) return FALSE;
  InvalidateRect(hWnd, NULL, FALSE);
  return TRUE;
}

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
    ModifyMenu(GetMenu(hWnd), IDM_RECENT + i, MF_BYCOMMAND | MF_STRING, IDM_RECENT + i, text);
  }
}

void LoadRecentFiles() {
  char key[8];
  for (int i = 0; i < RECENT_FILES; i++) {
    wsprintf(key, "File%d", i + 1);
    GetProfileString(szRecent, key, "", achRecent[i], FILE_NAME_SIZE);
  }
}

// The file goes first; the one it was, or the oldest, drops out.
void RememberFile(HWND hWnd, LPCSTR name) {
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

// An Open of the dialog, of the File menu's list or of a drop: the file
// joins the files opened last.
BOOL OpenChosen(HWND hWnd, LPCSTR name) {
  if (!OpenFile(hWnd, name)) return FALSE;
  RememberFile(hWnd, achFileName);
  return TRUE;
}

BOOL FileCommand(HWND hWnd, WORD id) {
  if (id < IDM_RECENT || id >= IDM_RECENT + RECENT_FILES) return FALSE;
  char name[FILE_NAME_SIZE];
  std::strcpy(name, achRecent[id - IDM_RECENT]);
  if (name[0] && OpenChosen(hWnd, name)) FolderList(achFileName);
  return TRUE;
}

// One file dropped opens as File > Open would, its folder the list;
// several are the list.
void FilesDropped(HWND hWnd, HDROP hDrop) {
  UINT count = DragQueryFile(hDrop, 0xFFFF, NULL, 0);
  char name[FILE_NAME_SIZE];
  if (count == 1) {
    if (DragQueryFile(hDrop, 0, NULL, 0) < FILE_NAME_SIZE) {
      DragQueryFile(hDrop, 0, name, sizeof name);
      if (OpenChosen(hWnd, name)) FolderList(achFileName);
    } else {
      MessageBox(hWnd, "Can't open file\nFile name too long", "Error", MB_ICONHAND);
    }
  } else if (count > 1) {
    DroppedList(hWnd, hDrop, count);
  }
  DragFinish(hDrop);
}
