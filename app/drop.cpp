// SPDX-License-Identifier: MIT
// Files dropped on the window: one opens as File > Open would, its folder
// the list; several, or a folder, are the list.
#include "app/kavrel.h"

static void DroppedList(HWND hWnd, HDROP hDrop, UINT count) {
  ClearList();
  char name[FILE_NAME_SIZE];
  for (UINT i = 0; i < count; i++)
    if (DragQueryFile(hDrop, i, name, sizeof name) < FILE_NAME_SIZE) AddGiven(name);
    else NoteSkipped(name, "File name too long");
  if (PlayGivenList(hWnd)) RememberFile(hWnd, achFileName);
}

void FilesDropped(HWND hWnd, HDROP hDrop) {
  UINT count = DragQueryFile(hDrop, 0xFFFF, NULL, 0);
  char name[FILE_NAME_SIZE];
  if (count == 1) {
    if (DragQueryFile(hDrop, 0, name, sizeof name) < FILE_NAME_SIZE) {
      if (IsFolder(name)) DroppedList(hWnd, hDrop, count);
      else if (OpenChosen(hWnd, name)) FolderList(achFileName);
    } else {
      MessageBox(hWnd, "Can't open file\nFile name too long", "Error", MB_ICONHAND);
    }
  } else if (count > 1) {
    DroppedList(hWnd, hDrop, count);
  }
  DragFinish(hDrop);
}
