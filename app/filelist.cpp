// SPDX-License-Identifier: MIT
// The list of files that PgDn and PgUp walk: the command line's words, the
// files dropped together (a folder among them standing for its animations),
// or else the animations in the folder of the file opened, in name order. A
// file of the list that cannot play is said once and leaves the list.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "app/kavrel.h"
#include "host/base/dos.h"

FILELIST FileList = {NULL, 0, 0, 0, 0};

void ClearList() {
  ForgetSkipped();
  for (int32_t i = 0; i < FileList.nFiles; i++) std::free(FileList.ppNames[i]);
  FileList.nFiles = 0;
  FileList.iFile = 0;
  FileList.bShown = 0;
}

// Names that do not fit achFileName cannot be played and are left out.
void AddToList(LPCSTR name) {
  if (std::strlen(name) >= FILE_NAME_SIZE) return;
  if (FileList.nFiles == FileList.nRoom) {
    int32_t room = FileList.nRoom ? 2 * FileList.nRoom : 16;
    char **grown = (char **)std::realloc(FileList.ppNames, (size_t)room * sizeof *FileList.ppNames);
    if (grown == NULL) return;
    FileList.ppNames = grown;
    FileList.nRoom = room;
  }
  char *copy = (char *)std::malloc(std::strlen(name) + 1);
  if (copy == NULL) return;
  std::strcpy(copy, name);
  FileList.ppNames[FileList.nFiles++] = copy;
}

static void RemoveFromList(int32_t i) {
  std::free(FileList.ppNames[i]);
  std::memmove(FileList.ppNames + i, FileList.ppNames + i + 1,
               (size_t)(FileList.nFiles - i - 1) * sizeof *FileList.ppNames);
  FileList.nFiles--;
  if (FileList.iFile > i) FileList.iFile--;
}

// Name order as people read it: letters without regard to case, runs of
// digits by their value (a2 before a10); names equal so are in byte order.
static int NameOrder(const void *a, const void *b) {
  const char *p = *(const char *const *)a, *q = *(const char *const *)b;
  while (*p && *q) {
    if (std::isdigit((unsigned char)*p) && std::isdigit((unsigned char)*q)) {
      while (*p == '0') p++;
      while (*q == '0') q++;
      size_t np = 0, nq = 0;
      while (std::isdigit((unsigned char)p[np])) np++;
      while (std::isdigit((unsigned char)q[nq])) nq++;
      if (np != nq) return np < nq ? -1 : 1;
      int c = std::strncmp(p, q, np);
      if (c != 0) return c;
      p += np, q += nq;
      continue;
    }
    int c = std::tolower((unsigned char)*p) - std::tolower((unsigned char)*q);
    if (c != 0) return c;
    p++, q++;
  }
  if (*p || *q) return *p ? 1 : -1;
  return std::strcmp(*(const char *const *)a, *(const char *const *)b);
}

static BOOL IsAnimationName(LPCSTR name) {
  size_t n = std::strlen(name);
  if (n < 4 || name[n - 4] != '.') return FALSE;
  char ext[4];
  for (int i = 0; i < 3; i++) ext[i] = (char)std::tolower((unsigned char)name[n - 3 + i]);
  ext[3] = '\0';
  for (const char *kind : {"fli", "flc", "flx", "flh"})
    if (std::strcmp(ext, kind) == 0) return TRUE;
  return FALSE;
}

static void SortFrom(int32_t first) {
  if (FileList.nFiles - first > 1)
    std::qsort(FileList.ppNames + first, (size_t)(FileList.nFiles - first), sizeof *FileList.ppNames,
               NameOrder);
}

// Adds the animations of the folder dir (a path ending in '/', or "" for the
// current folder) in name order after the names listed; whether one of them
// is named base.
static BOOL AddAnimationsOf(LPCSTR dir, LPCSTR base) {
  size_t n = std::strlen(dir);
  int32_t first = FileList.nFiles;
  char path[FILE_NAME_SIZE];
  DOSFIND find;
  BOOL listed = FALSE;
  for (uint16_t e = DosFindFirst(n ? dir : ".", &find); e == 0; e = DosFindNext(&find)) {
    if (!IsAnimationName(find.name) || n + std::strlen(find.name) >= sizeof path) continue;
    std::memcpy(path, dir, n);
    std::strcpy(path + n, find.name);
    if (std::strcmp(find.name, base) == 0) listed = TRUE;
    AddToList(path);
  }
  DosFindClose(&find);
  SortFrom(first);
  return listed;
}

void FolderList(LPCSTR name) {
  ClearList();
  LPCSTR base = BaseName(name);
  size_t dir = (size_t)(base - name);  // the folder with its '/', or nothing
  char folder[FILE_NAME_SIZE];
  std::memcpy(folder, name, dir);
  folder[dir] = '\0';
  if (!AddAnimationsOf(folder, base)) {
    AddToList(name);
    SortFrom(0);
  }
  for (int32_t i = 0; i < FileList.nFiles; i++)
    if (std::strcmp(FileList.ppNames[i], name) == 0) FileList.iFile = i;
}

void AddFolder(LPCSTR name) {
  char folder[FILE_NAME_SIZE];
  size_t n = std::strlen(name);
  if (n + 2 > sizeof folder) return;
  std::memcpy(folder, name, n);
  if (n == 0 || name[n - 1] != '/') folder[n++] = '/';
  folder[n] = '\0';
  AddAnimationsOf(folder, "");
}

// Plays the first file from entry i on, in the direction step, that opens;
// those that cannot play are noted (see NoteSkipped) and leave the list.
static BOOL PlayFromList(HWND hWnd, int32_t i, int32_t step) {
  while (FileList.nFiles > 0) {
    i = ((i % FileList.nFiles) + FileList.nFiles) % FileList.nFiles;
    int32_t was = FileList.iFile;
    FileList.iFile = i;  // the title counts from it
    LPCSTR problem = OpenProblem(FileList.ppNames[i]);
    if (problem != NULL) NoteSkipped(FileList.ppNames[i], problem);
    else if (OpenFile(hWnd, FileList.ppNames[i])) return TRUE;
    FileList.iFile = was;
    RemoveFromList(i);
    if (step < 0) i--;
    if (bDIBLoaded) PlayTitle(hWnd);  // the count changed
  }
  return FALSE;
}

// A folder's list shows in the title once it is walked. What the walk passed
// over shows in the title until the next move; with nothing left to play, in
// a message.
static void MoveInList(HWND hWnd, int32_t step) {
  if (FileList.nFiles < 2) return;
  FileList.bShown = 1;
  ForgetSkipped();
  if (!PlayFromList(hWnd, FileList.iFile + step, step)) SaySkipped(hWnd);
}

BOOL PlayGivenList(HWND hWnd) {
  FileList.bShown = 1;
  if (PlayFromList(hWnd, 0, 1)) return TRUE;
  SaySkipped(hWnd);
  return FALSE;
}

void ListCommand(HWND hWnd, WORD id) { MoveInList(hWnd, id == IDM_NEXTFILE ? 1 : -1); }
